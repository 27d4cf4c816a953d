/*
 * Checks that PrinterInput, given the bytes a printer receives, cuts them into jobs and judges
 * each one. Streams come from SendFontImage writing a pattern image into a MemorySink. Read feeds
 * them in pieces of a chosen size and collects every PrinterJob the callback hands over. The cases
 * cover valid downloads and clears, junk, truncated or corrupted streams, impossible header
 * lengths, and input longer than the reader's limit.
 */
#include "virtual_printer/printer_input.h"

#include <gtest/gtest.h>

#include <string>

#include "memory_sink.h"
#include "profiles/image_layout.h"
#include "stream/download_framing.h"

namespace tavelin {
namespace {

using testing::MemorySink;
using testing::PatternImage;

// The image has exactly the layout's length for the profile and cell, so the returned bytes form a
// complete, valid download stream.
std::vector<std::uint8_t> Download(int profileIndex, int cell, int fontId) {
    const auto& p = ProfileByIndex(profileIndex);
    auto image = PatternImage(std::size_t(ImageLayoutOf(p, cell).ImageLength));
    MemorySink sink;
    Gauge gauge;
    SendFontImage(sink, image,
                  {p.Letter, fontId, cell, std::int32_t(ImageLayoutOf(p, cell).DoubleByteLength)},
                  gauge, {});
    return sink.bytes;
}

std::vector<std::uint8_t> Text(std::string_view s) {
    return {s.begin(), s.end()};
}

// 11 bytes in all: 7 for the delete command and 4 for the end command, which is where the expected
// byte count of 11 comes from.
const std::string kClear = "~MDEL*\r~X5\r";

struct Expected {
    PrinterJobKind kind;
    bool ok;
    std::int64_t bytes;
    std::string mentions;  // in the fault
};

// Cuts the input into consecutive pieces. For example, 2500 bytes with piece 1000 go in as 1000,
// 1000 and 500. Empty input gets no Feed at all, only EndOfInput.
std::vector<PrinterJob> Read(const std::vector<std::uint8_t>& input, std::size_t piece,
                             std::int64_t limit = LongestDownloadStreamLength()) {
    std::vector<PrinterJob> jobs;
    PrinterInput reader([&](PrinterJob&& job) { jobs.push_back(std::move(job)); }, limit);
    for (std::size_t at = 0; at < input.size(); at += piece)
        reader.Feed(std::span(input).subspan(at, std::min(piece, input.size() - at)));
    reader.EndOfInput();
    return jobs;
}

std::vector<std::uint8_t> Join(std::initializer_list<std::vector<std::uint8_t>> parts) {
    std::vector<std::uint8_t> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

TEST(PrinterInput, SplitsWhatArrivesIntoJobsAsThePrinterWould) {
    const auto big5 = Download(0, 16, 1);
    const auto korean = Download(3, 16, 2);
    auto corrupted = korean;
    corrupted[40 + 5 * 1001] ^= 0x10;  // a data byte of block 6
    // Both lengths are larger than any 32-bit value. The job is expected to fail as a Download
    // covering only the header's bytes, and the clear after it must still be read.
    auto huge = Text("\r\r~C,1,\xC1\x63\xC5\xE9\xA4\xA4\xA4\xE5,24,24,9999999999,9999999999\r");
    // The first 20000 bytes of a valid stream, so the reader runs out partway through the data.
    auto cut = std::vector<std::uint8_t>(korean.begin(), korean.begin() + 20000);
    const std::int64_t k = std::int64_t(korean.size()), b = std::int64_t(big5.size());
    struct Case {
        std::string name;
        std::vector<std::uint8_t> input;
        std::vector<Expected> jobs;
    };
    const Case cases[] = {
        {"a download, garbage, a clear",
         Join({big5, Text("hello printer"), Text(kClear)}),
         {{PrinterJobKind::Download, true, b, ""},
          {PrinterJobKind::Other, false, 13, "68 65 6C 6C 6F"},
          {PrinterJobKind::Clear, true, 11, ""}}},
        {"blank lines between jobs are no job",
         Join({Text("\r\n"), Text(kClear), Text("\n\r\n"), korean, Text("\r\n")}),
         {{PrinterJobKind::Clear, true, 11, ""}, {PrinterJobKind::Download, true, k, ""}}},
        {"a stray CR before the lead-in",
         Join({Text("\r"), korean}),
         {{PrinterJobKind::Download, true, k, ""}}},
        {"a header claiming huge lengths",
         Join({huge, Text(kClear)}),
         {{PrinterJobKind::Download, false, std::int64_t(huge.size()), "not those of a Big5"},
          {PrinterJobKind::Clear, true, 11, ""}}},
        {"a sender that stops inside a block",
         cut,
         {{PrinterJobKind::Download, false, 20000, "ends inside block"}}},
        {"a corrupted block swallows the rest of its stream",
         Join({corrupted, Text(kClear)}),
         {{PrinterJobKind::Download, false, k, "block 6"}, {PrinterJobKind::Clear, true, 11, ""}}},
        {"a clear that breaks off",
         Text("~MDEL*\r~X9\r"),
         {{PrinterJobKind::Clear, false, 11, "the end command ~X5"}}},
        {"a clear that stops",
         Text("~MDEL*\r"),
         {{PrinterJobKind::Clear, false, 7, "stopped where the end command"}}},
        {"nothing at all", {}, {}},
    };
    for (const auto& c : cases) {
        // Each case runs at three split sizes, so the jobs must not depend on where Feed
        // boundaries fall. One byte per Feed is the most fragmented.
        for (std::size_t piece : {std::size_t(1), std::size_t(1000), std::size_t(65536)}) {
            const auto jobs = Read(c.input, piece);
            ASSERT_EQ(jobs.size(), c.jobs.size()) << c.name << ", pieces of " << piece;
            for (std::size_t i = 0; i < jobs.size(); ++i) {
                const auto& want = c.jobs[i];
                SCOPED_TRACE(c.name + ", job " + std::to_string(i) + ", pieces of " +
                             std::to_string(piece) + ": " + jobs[i].fault);
                EXPECT_EQ(jobs[i].kind, want.kind);
                EXPECT_EQ(jobs[i].ok, want.ok);
                EXPECT_EQ(jobs[i].bytes, want.bytes);
                // An empty `mentions` is found in any fault, so for good jobs only the next check
                // matters: ok exactly when the fault is empty.
                EXPECT_NE(jobs[i].fault.find(want.mentions), std::string::npos);
                EXPECT_EQ(jobs[i].ok, jobs[i].fault.empty());
            }
        }
    }
}

TEST(PrinterInput, KeepsTheStreamAndImageOfADownloadThatCheckedOut) {
    const auto korean = Download(3, 24, 7);
    // The two junk bytes become job 0, so the download is job 1. Pieces of 4096 spread the stream
    // over several Feed calls.
    const auto jobs = Read(Join({Text("xx"), korean}), 4096);
    ASSERT_EQ(jobs.size(), 2u);
    const auto& d = jobs[1];
    ASSERT_TRUE(d.ok) << d.fault;
    EXPECT_EQ(d.stream, korean);
    ASSERT_TRUE(d.download);
    EXPECT_EQ(d.download->FontId, 7);
    EXPECT_EQ(d.download->CellWidth, 24);
    EXPECT_EQ(d.download->Image.Bytes().size(),
              std::size_t(ImageLayoutOf(ProfileByIndex(3), 24).ImageLength));
}

TEST(PrinterInput, RefusesAJobLongerThanAnyStreamAndIgnoresTheRestUntilTheSenderStops) {
    std::vector<PrinterJob> jobs;
    // A limit of 5000 bytes, far below the 20000 bytes fed next.
    PrinterInput reader([&](PrinterJob&& job) { jobs.push_back(std::move(job)); }, 5000);
    const auto junk = PatternImage(1000);
    // 20 feeds of 1000 bytes go past the limit, yet only one refused Other job is reported.
    for (int i = 0; i < 20; ++i) reader.Feed(junk);
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_TRUE(reader.Refused());
    EXPECT_EQ(jobs[0].kind, PrinterJobKind::Other);
    EXPECT_NE(jobs[0].fault.find("refused"), std::string::npos) << jobs[0].fault;
    // While refused, even a valid clear is dropped until EndOfInput marks the sender as stopped.
    reader.Feed(Text(kClear));  // still ignored: the sender has not stopped
    reader.EndOfInput();
    EXPECT_EQ(jobs.size(), 1u);
    EXPECT_FALSE(reader.Refused());
    // After EndOfInput a clear is read as a fresh job and is reported without another EndOfInput.
    reader.Feed(Text(kClear));
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_EQ(jobs[1].kind, PrinterJobKind::Clear);
    EXPECT_TRUE(jobs[1].ok);
}

}  // namespace
}  // namespace tavelin
