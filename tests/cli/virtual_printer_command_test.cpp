/*
 * Runs the inspect subcommand on captured download streams and on paths that are no stream, and
 * checks exit codes and messages: 0 when every block checks out, 1 for a faulty stream or a failed
 * glyph-sheet write, 2 for input refused before reading. A real stream is produced by rendering a
 * pattern image through SendFontImage into a memory sink.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>

#include "memory_sink.h"
#include "profiles/charset_profiles.h"
#include "profiles/image_layout.h"
#include "run_cli.h"
#include "stream/download_framing.h"
#include "temp_dir.h"

namespace tavelin {
namespace {

using testing::RunTavelin;

// Renders a pattern image of the exact length profile 3's 16-dot layout needs, with font ID 4 and
// the profile's letter in the header, into a memory sink, so the bytes are what a download would
// send.
std::vector<std::uint8_t> Korean16Stream() {
    const auto& p = ProfileByIndex(3);
    auto image = testing::PatternImage(std::size_t(ImageLayoutOf(p, 16).ImageLength));
    testing::MemorySink sink;
    Gauge gauge;
    SendFontImage(sink, image,
                  {p.Letter, 4, 16, std::int32_t(ImageLayoutOf(p, 16).DoubleByteLength)}, gauge,
                  {});
    return sink.bytes;
}

// WriteText takes a string, so the bytes are copied into one through its range constructor, which
// keeps any zero bytes.
void WriteBytes(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes) {
    testing::WriteText(file, std::string(bytes.begin(), bytes.end()));
}

TEST(InspectCommand, ReportsTheHeaderAndThatEveryBlockChecksOut) {
    testing::TempDir dir;
    WriteBytes(dir / "korean.bin", Korean16Stream());
    auto run = RunTavelin({"inspect", (dir / "korean.bin").string()});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("KS X 1001 (letter F)"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("font ID         4"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("cell            16x16"), std::string::npos) << run.out;
    // The block count follows from the 16-dot layout of profile 3; changing the image length or
    // the block framing changes it.
    EXPECT_NE(run.out.find("all 281 blocks and the tail check out"), std::string::npos) << run.out;
}

TEST(InspectCommand, AnInvalidStreamNamesTheFaultAndFails) {
    testing::TempDir dir;
    auto stream = Korean16Stream();
    // Halving the stream cuts it inside a block, and the fault is reported at the offset equal to
    // the new length, where the data ran out.
    stream.resize(stream.size() / 2);
    WriteBytes(dir / "cut.bin", stream);
    auto run = RunTavelin({"inspect", (dir / "cut.bin").string()});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.out.find("fault at byte " + std::to_string(stream.size())), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("the stream ends inside block"), std::string::npos) << run.out;
}

TEST(InspectCommand, WhatIsNoCapturedStreamIsRefusedAtOnce) {
    testing::TempDir dir;
    const auto fifo = dir / "fifo";
    // The FIFO is never opened for writing, so inspect must give up after its wait instead of
    // blocking.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::string path;
        const char* said;
    };
    const Case cases[] = {
        {dir.path().string(), "is a folder, not a captured download stream"},
        {"/dev/zero", "is a device, not a captured download stream"},
        {fifo.string(), "is a pipe (FIFO) that no program wrote to within 0.8 s"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // A hang or a read without end would never come back.
        const auto start = std::chrono::steady_clock::now();
        auto run = RunTavelin({"inspect", c.path});
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        EXPECT_EQ(run.exitCode, 2);
        // Position 0 requires the message to begin stderr, with the command prefix and the path
        // exactly as given.
        EXPECT_EQ(run.err.find("tavelin-cli inspect: " + c.path + " " + c.said), 0u) << run.err;
    }
}

TEST(InspectCommand, ReadsNoMoreThanTheLongestStreamAndAMargin) {
    testing::TempDir dir;
    const auto file = dir / "junk.bin";
    testing::WriteText(file, "");
    // Extends an empty file to one MiB past the longest stream length without writing data, so the
    // size check must refuse it before reading.
    std::filesystem::resize_file(file, std::uintmax_t(LongestDownloadStreamLength()) + 1024 * 1024);
    auto run = RunTavelin({"inspect", file.string()});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("is larger than any captured download stream this program reads"),
              std::string::npos)
        << run.err;
}

TEST(InspectCommand, AGlyphSheetOntoAFailingDeviceLeavesTheNode) {
    testing::TempDir dir;
    WriteBytes(dir / "korean.bin", Korean16Stream());
    auto run = RunTavelin({"inspect", (dir / "korean.bin").string(), "--png", "/dev/full"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("cannot write the glyph sheet /dev/full is full"), std::string::npos)
        << run.err;
    // After the failed write, /dev/full must still be a character device, so the failure removed
    // or replaced nothing at that path.
    struct stat st {};
    ASSERT_EQ(stat("/dev/full", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
}

TEST(InspectCommand, AMissingFileIsAUsageError) {
    testing::TempDir dir;
    EXPECT_EQ(RunTavelin({"inspect", (dir / "nothing.bin").string()}).exitCode, 2);
}

}  // namespace
}  // namespace tavelin
