/*
 * Tests the byte stream SendFontImage writes. It opens with two CR lead-in bytes and a header
 * line, then sends the image in 1000-byte blocks, each XORed with its check byte and followed by
 * it. A tail block and its check byte come next, and "~X5" CR LF ends the stream. MemorySink
 * records every write with its kind and can stop keeping bytes after a limit, so the tests can
 * compare the documented downloads byte for byte. They also cover exact block multiples, empty and
 * zero-check images, both write modes, refused writes and an unknown letter.
 */
#include "stream/download_framing.h"
#include "profiles/image_layout.h"

#include <gtest/gtest.h>

#include "memory_sink.h"
#include "profiles/charset_profiles.h"

namespace tavelin {
namespace {

using testing::Bytes;
using testing::MemorySink;
using testing::PatternImage;

// Checks a stream field by field against the image it should carry: every block's bytes are
// the image's XOR its check byte, and the check byte is the XOR of the image's bytes.
::testing::AssertionResult CarriesImage(const std::vector<std::uint8_t>& stream,
                                        std::size_t headerLength,
                                        const std::vector<std::uint8_t>& image) {
    // The expected stream is 2 lead-in bytes, the header, 1001 bytes per full block, the tail, the
    // tail's check byte and 5 end bytes. For 989592 image bytes: 2 + 34 + 989 * 1001 + 592 + 1 + 5
    // = 990623.
    const std::size_t blocks = image.size() / 1000, tail = image.size() % 1000;
    const std::size_t want = 2 + headerLength + blocks * 1001 + tail + 1 + 5;
    if (stream.size() != want)
        return ::testing::AssertionFailure()
               << "stream is " << stream.size() << " bytes, not " << want;
    std::size_t at = 2 + headerLength;
    // The pass with k == blocks checks the tail, which may be empty; then n is 0, c stays 0 and a
    // lone 00 check byte is still expected.
    for (std::size_t k = 0; k <= blocks; ++k) {
        const std::size_t n = k < blocks ? 1000 : tail;
        std::uint8_t c = 0;
        for (std::size_t i = 0; i < n; ++i) c ^= image[k * 1000 + i];
        for (std::size_t i = 0; i < n; ++i)
            if ((stream[at + i] ^ c) != image[k * 1000 + i])
                return ::testing::AssertionFailure() << "part " << k << " byte " << i;
        if (stream[at + n] != c)
            return ::testing::AssertionFailure() << "part " << k << " check byte";
        at += n + 1;
    }
    if (std::vector<std::uint8_t>(stream.end() - 5, stream.end()) !=
        Bytes({'~', 'X', '5', 0x0D, 0x0A}))
        return ::testing::AssertionFailure() << "no ~X5 CR LF at the end";
    return ::testing::AssertionSuccess();
}

// A documented download: profile index, cell size, font ID, the exact header bytes, the stream
// length, and the block count and tail length the gauge and framing must show.
struct WorkedExample {
    int profile;
    int cell;
    int fontId;
    std::vector<std::uint8_t> header;
    std::size_t streamLength;
    int blocks;
    std::size_t tail;
};

// The printer's two documented downloads, byte for byte. Framing needs no font: an image of
// the right length stands in for the glyphs.
TEST(DownloadFraming, WorkedExamplesByteForByte) {
    // The second stream length is written out as the framing formula: 32 header bytes, 365 full
    // blocks, and a tail of 952 bytes.
    const WorkedExample examples[] = {
        {0, 24, 1, Bytes({0x7E, 0x43, 0x2C, 0x31, 0x2C, 0xC1, 0x63, 0xC5, 0xE9, 0xA4, 0xA4, 0xA4,
                          0xE5, 0x2C, 0x32, 0x34, 0x2C, 0x32, 0x34, 0x2C, 0x39, 0x38, 0x33, 0x34,
                          0x34, 0x38, 0x2C, 0x39, 0x38, 0x39, 0x35, 0x39, 0x32, 0x0D}),
         990623, 989, 592},
        {2, 16, 8, Bytes({0x7E, 0x66, 0x2C, 0x38, 0x2C, 0x93, 0xFA, 0x96, 0x7B, 0x8C, 0xEA,
                          0x2C, 0x31, 0x36, 0x2C, 0x31, 0x36, 0x2C, 0x33, 0x36, 0x32, 0x38,
                          0x38, 0x30, 0x2C, 0x33, 0x36, 0x35, 0x39, 0x35, 0x32, 0x0D}),
         2 + 32 + 365 * 1001 + 952 + 1 + 5, 365, 952},
    };
    for (const auto& ex : examples) {
        const auto& profile = ProfileByIndex(ex.profile);
        auto image = PatternImage(std::size_t(ImageLayoutOf(profile, ex.cell).ImageLength));
        // A copy is kept because the one-write path transforms blocks in the image itself; here
        // the callable returns false, so the image must come back unchanged.
        const auto original = image;
        const FrameFields fields{profile.Letter, ex.fontId, ex.cell,
                                 std::int32_t(ImageLayoutOf(profile, ex.cell).DoubleByteLength)};
        MemorySink sink;
        Gauge gauge;
        auto result = SendFontImage(sink, image, fields, gauge, [] { return false; });

        ASSERT_EQ(sink.bytes.size(), ex.streamLength) << profile.Name;
        EXPECT_TRUE(result.Complete());
        EXPECT_EQ(result.TotalBytes, std::int64_t(ex.streamLength));
        // DownloadStreamLength predicts the same length from the fields and image size alone,
        // without sending anything.
        EXPECT_EQ(DownloadStreamLength(fields, std::int64_t(image.size())),
                  std::int64_t(ex.streamLength));
        EXPECT_EQ(Bytes({0x0D, 0x0D}), std::vector(sink.bytes.begin(), sink.bytes.begin() + 2));
        EXPECT_EQ(ex.header,
                  std::vector(sink.bytes.begin() + 2, sink.bytes.begin() + 2 + ex.header.size()));
        EXPECT_TRUE(CarriesImage(sink.bytes, ex.header.size(), original)) << profile.Name;
        EXPECT_EQ(original, image) << "the byte-by-byte path leaves the image as it was";
        // The gauge runs from 0 to the number of full blocks, 989 in the first example; the tail
        // does not move it.
        EXPECT_EQ(gauge.MinValue(), 0);
        EXPECT_EQ(gauge.MaxValue(), ex.blocks);
        EXPECT_EQ(gauge.Progress(), ex.blocks);
        // The header goes out in one write, the end command as a line.
        EXPECT_EQ(sink.Count(MemorySink::Kind::Buffer), 1u);
        EXPECT_EQ(sink.Count(MemorySink::Kind::Line), 1u);
    }
}

// Fields shared by the shorter tests: letter 'C', font 1, 24-dot cells, and a double-byte length
// of 0 that framing does not check against the image.
const FrameFields kBig5{'C', 1, 24, 0};

TEST(DownloadFraming, LengthAMultipleOfTheBlockEndsWithALoneTailCheckByte) {
    // 3000 bytes are exactly three blocks, leaving an empty tail.
    auto image = PatternImage(3000);
    MemorySink sink;
    Gauge gauge;
    SendFontImage(sink, image, kBig5, gauge, {});
    const auto header = FormatHeaderLine(kBig5, 3000);
    ASSERT_TRUE(CarriesImage(sink.bytes, header.size(), image));
    // The last block's check byte, the empty tail's 00, then the end command.
    std::uint8_t lastCheck = CheckByteOf(std::span(image).subspan(2000));
    EXPECT_EQ(Bytes({lastCheck, 0x00, '~', 'X', '5', 0x0D, 0x0A}),
              std::vector(sink.bytes.end() - 7, sink.bytes.end()));
    EXPECT_EQ(gauge.MaxValue(), 3);
    EXPECT_EQ(gauge.Progress(), 3);
}

TEST(DownloadFraming, EmptyImageStillSendsTheTailCheckByte) {
    // With no image there are no blocks, so the stream is lead-in, header, the 00 check byte of
    // the empty tail, and the end command.
    std::vector<std::uint8_t> image;
    MemorySink sink;
    Gauge gauge;
    SendFontImage(sink, image, kBig5, gauge, {});
    const auto header = FormatHeaderLine(kBig5, 0);
    EXPECT_EQ(sink.bytes.size(), 2 + header.size() + 1 + 5);
    EXPECT_EQ(sink.bytes[2 + header.size()], 0x00);
}

TEST(DownloadFraming, ABlockThatXorsToZeroGoesOutUnchanged) {
    std::vector<std::uint8_t> image(1500, 0x5A);  // 1000 equal bytes XOR to 00
    // Position 1200 lies in the 500-byte tail, so the first block still XORs to 00 and its bytes
    // go out as they are.
    image[1200] = 0x11;
    MemorySink sink;
    Gauge gauge;
    SendFontImage(sink, image, kBig5, gauge, {});
    const std::size_t at = 2 + FormatHeaderLine(kBig5, 1500).size();
    EXPECT_EQ(std::vector(sink.bytes.begin() + at, sink.bytes.begin() + at + 1000),
              std::vector<std::uint8_t>(1000, 0x5A));
    EXPECT_EQ(sink.bytes[at + 1000], 0x00);
    EXPECT_TRUE(CarriesImage(sink.bytes, at - 2, image));
}

TEST(DownloadFraming, OneWritePerBlockGivesTheSameStream) {
    const auto original = PatternImage(5432);
    auto byBytes = original, inPlace = original, switching = original;
    MemorySink a, b, c;
    Gauge gauge;
    // The callable decides per block whether a block goes out in one write; false keeps every byte
    // a separate write.
    SendFontImage(a, byBytes, kBig5, gauge, [] { return false; });
    SendFontImage(b, inPlace, kBig5, gauge, [] { return true; });
    // The port kind is asked again for every block.
    int asked = 0;
    // Calls alternate false, true, false and so on. 5432 bytes give 5 full blocks, and five calls
    // show it is asked once per full block and not for the tail.
    SendFontImage(c, switching, kBig5, gauge, [&] { return ++asked % 2 == 0; });

    EXPECT_EQ(a.bytes, b.bytes);
    EXPECT_EQ(a.bytes, c.bytes);
    EXPECT_EQ(asked, 5);
    EXPECT_EQ(a.Count(MemorySink::Kind::Buffer), 1u);  // the header alone
    // One header write plus one write for each of the 5 full blocks.
    EXPECT_EQ(b.Count(MemorySink::Kind::Buffer), 1u + 5u);
    for (const auto& w : b.writes)
        if (w.kind == MemorySink::Kind::Buffer) {
            // Blocks are written whole as 1000 bytes; the only shorter buffer write is the header
            // line.
            EXPECT_TRUE(w.length == 1000 || w.length < 64);
        }
    // The tail goes byte by byte on every port: 2 lead-in, 5 check bytes, 432 tail, 1 check.
    EXPECT_EQ(b.Count(MemorySink::Kind::Byte), 2u + 5u + 432u + 1u);
    // The one-write path XORs each block in the image buffer before sending it.
    EXPECT_NE(inPlace, original) << "blocks are transformed where they lie";
}

// A port that gives up on a write still holds its bytes; the stream must go on behind them.
TEST(DownloadFraming, GoesOnPastWritesThatGiveUp) {
    // 10000 bytes give 10 full blocks and an empty tail; both write modes are tried.
    auto image = PatternImage(10000);
    for (bool inOneWrite : {false, true}) {
        MemorySink whole, refusing;
        // The sink keeps at most 4321 bytes and refuses what comes after.
        refusing.acceptLimit = 4321;
        Gauge g1, g2;
        auto copy = image;
        SendFontImage(whole, copy, kBig5, g1, [&] { return inOneWrite; });
        auto result = SendFontImage(refusing, image, kBig5, g2, [&] { return inOneWrite; });
        EXPECT_FALSE(result.Complete());
        EXPECT_GT(result.RefusedWrites, 0);
        EXPECT_EQ(result.BytesSent, std::int64_t(refusing.bytes.size()));
        // TotalBytes stays the full stream length even when writes were refused; BytesSent is what
        // the sink kept.
        EXPECT_EQ(result.TotalBytes, DownloadStreamLength(kBig5, 10000));
        EXPECT_LE(refusing.bytes.size(), 4321u);
        EXPECT_EQ(refusing.attempts, whole.attempts) << "every write is still attempted";
        // Refused writes do not stop the gauge; it still reaches its maximum.
        EXPECT_EQ(g2.Progress(), g2.MaxValue());
    }
}

TEST(DownloadFraming, AnUnknownLetterIsRefusedBeforeAnyByte) {
    auto image = PatternImage(100);
    MemorySink sink;
    Gauge gauge;
    // 'x' has no header name, so the call throws std::invalid_argument and the sink receives no
    // byte at all.
    EXPECT_THROW(SendFontImage(sink, image, FrameFields{'x', 1, 24, 0}, gauge, {}),
                 std::invalid_argument);
    EXPECT_TRUE(sink.bytes.empty());
}

}  // namespace
}  // namespace tavelin
