/*
 * Builds real download streams with SendFontImage and checks that DecodeDownloadStream reads them
 * back: header fields, block and tail checks, the end command and the recovered image. Streams are
 * then spoiled in specific ways, and the first fault's offset and message must be the same whole
 * or fed in pieces to StreamDecoder. Further tests check that the incremental decoder stops at the
 * end command, leaving later bytes unread, and keeps the blocks that checked out before a fault.
 */
#include "stream/stream_decoder.h"
#include "profiles/image_layout.h"

#include <gtest/gtest.h>

#include "memory_sink.h"
#include "stream/download_framing.h"

namespace tavelin {
namespace {

using testing::MemorySink;
using testing::PatternImage;

struct Capture {
    std::vector<std::uint8_t> image;
    std::vector<std::uint8_t> stream;
    std::size_t headerEnd;  // offset of the first block
};

// Sends a copy so the capture keeps the untouched image for comparison; headerEnd adds the two
// lead-in bytes to the header line's length.
Capture Download(int profileIndex, int cell, int fontId) {
    const auto& p = ProfileByIndex(profileIndex);
    Capture c;
    c.image = PatternImage(std::size_t(ImageLayoutOf(p, cell).ImageLength));
    auto sent = c.image;
    const FrameFields fields{p.Letter, fontId, cell,
                             std::int32_t(ImageLayoutOf(p, cell).DoubleByteLength)};
    MemorySink sink;
    Gauge gauge;
    SendFontImage(sink, sent, fields, gauge, {});
    c.stream = std::move(sink.bytes);
    c.headerEnd = 2 + FormatHeaderLine(fields, std::int32_t(c.image.size())).size();
    return c;
}

TEST(StreamDecoder, ReadsBackWhatWasSent) {
    // Profile 2 at 16 with font 8: 365952 image bytes, which is 365 full blocks and a 952-byte
    // tail behind a 32-byte header.
    const auto c = Download(2, 16, 8);
    auto d = DecodeDownloadStream(c.stream);
    ASSERT_TRUE(d.Ok()) << d.Fault->What;
    EXPECT_EQ(d.Letter, 'f');
    ASSERT_NE(d.Profile, nullptr);
    EXPECT_EQ(d.Profile->Index, 2);
    EXPECT_EQ(d.FontId, 8);
    EXPECT_EQ(d.CellWidth, 16);
    EXPECT_EQ(d.CellHeight, 16);
    EXPECT_EQ(d.DoubleByteLength, 362880);
    EXPECT_EQ(d.TotalLength, 365952);
    EXPECT_EQ(d.HeaderLineLength, 32);
    EXPECT_EQ(d.BlockCount, 365);
    EXPECT_EQ(d.BlocksChecked, 365);
    EXPECT_EQ(d.TailLength, 952);
    EXPECT_TRUE(d.TailChecked);
    EXPECT_TRUE(d.EndCommandRead);
    EXPECT_TRUE(std::ranges::equal(d.Image.Bytes(), c.image));
}

// The stream as a listener gets it: in pieces of `piece` bytes, then the end of input.
DecodedStream DecodeInPieces(std::span<const std::uint8_t> stream, std::size_t piece) {
    StreamDecoder decoder;
    std::size_t took = 0;
    for (std::size_t at = 0; at < stream.size(); at += piece)
        took += decoder.Feed(stream.subspan(at, std::min(piece, stream.size() - at)));
    decoder.Finish();
    DecodedStream d = std::move(decoder.Result());
    // Bytes left over become a fault at the first one not taken; its wording is made here, not by
    // the decoder.
    if (d.Ok() && took < stream.size())
        d.Fault = StreamFault{std::int64_t(took), "more bytes follow the end command"};
    return d;
}

// One way to spoil a stream: the edit to make, the offset the fault must report, and a phrase its
// message must contain.
struct FaultCase {
    std::string name;
    std::function<void(std::vector<std::uint8_t>&, const Capture&)> spoil;
    std::function<std::int64_t(const Capture&)> offset;
    std::string mentions;
};

TEST(StreamDecoder, NamesTheFirstFaultAndWhereItIs) {
    const auto c = Download(0, 16, 3);  // 439136 bytes: 439 blocks and a 136-byte tail
    // Block k's first byte lies at headerEnd + k * 1001, since each block is 1000 data bytes and a
    // check byte.
    const auto block = [&](std::size_t k) { return c.headerEnd + k * 1001; };
    // Messages number blocks from 1, so a fault in block(3) reads "block 4". A spoiled data byte
    // is reported at its block's check byte, where the mismatch is found. Truncations are reported
    // at the end of the input. Offsets 3, 5 and 7 are the letter, font ID and first name byte of
    // the header. Changed lengths are reported at offset 2, where the header begins.
    const FaultCase cases[] = {
        {"corrupted check byte", [&](auto& s, auto&) { s[block(3) + 1000] ^= 0x40; },
         [&](auto&) { return std::int64_t(block(3) + 1000); }, "block 4 of 439"},
        {"corrupted data byte", [&](auto& s, auto&) { s[block(7) + 10] ^= 0x01; },
         [&](auto&) { return std::int64_t(block(7) + 1000); }, "block 8 of 439"},
        {"corrupted tail", [&](auto& s, auto&) { s[block(439) + 5] ^= 0x02; },
         [&](auto&) { return std::int64_t(block(439) + 136); }, "136-byte tail"},
        {"truncated inside a block", [&](auto& s, auto&) { s.resize(block(100) + 500); },
         [&](auto&) { return std::int64_t(block(100) + 500); }, "ends inside block 101"},
        {"truncated before the end command", [&](auto& s, auto&) { s.resize(s.size() - 3); },
         [&](auto& cap) { return std::int64_t(cap.stream.size() - 3); }, "end command"},
        {"missing lead-in", [&](auto& s, auto&) { s.erase(s.begin()); },
         [&](auto&) { return std::int64_t(1); }, "second lead-in CR"},
        {"unknown letter", [&](auto& s, auto&) { s[3] = 'Z'; },
         [&](auto&) { return std::int64_t(3); }, "no character set has the letter 5A"},
        {"font ID out of range", [&](auto& s, auto&) { s[5] = '9'; },
         [&](auto&) { return std::int64_t(5); }, "font ID 9"},
        {"wrong header name", [&](auto& s, auto&) { s[7] = 'x'; },
         [&](auto&) { return std::int64_t(7); }, "Big5 name"},
        {"lengths of another image", [&](auto& s, auto&) { s[c.headerEnd - 2] = '7'; },
         [&](auto&) { return std::int64_t(2); }, "not those of a Big5 16x16 image"},
        {"bytes after the end command", [&](auto& s, auto&) { s.push_back(0x0D); },
         [&](auto& cap) { return std::int64_t(cap.stream.size()); }, "1 more bytes"},
    };
    for (const auto& fc : cases) {
        auto stream = c.stream;
        fc.spoil(stream, c);
        auto d = DecodeDownloadStream(stream);
        ASSERT_FALSE(d.Ok()) << fc.name;
        EXPECT_EQ(d.Fault->Offset, fc.offset(c)) << fc.name << ": " << d.Fault->What;
        EXPECT_NE(d.Fault->What.find(fc.mentions), std::string::npos)
            << fc.name << ": " << d.Fault->What;
        // Arriving a byte at a time, or in pieces that straddle the blocks, changes nothing.
        for (std::size_t piece : {1, 7, 1001, 4096}) {
            auto p = DecodeInPieces(stream, piece);
            ASSERT_FALSE(p.Ok()) << fc.name << " in pieces of " << piece;
            EXPECT_EQ(p.Fault->Offset, d.Fault->Offset) << fc.name << " in pieces of " << piece;
            // For trailing bytes the message comes from DecodeInPieces, so only the offset is
            // compared.
            if (fc.name != "bytes after the end command") {
                EXPECT_EQ(p.Fault->What, d.Fault->What) << fc.name << " in pieces of " << piece;
            }
            EXPECT_EQ(p.BlocksChecked, d.BlocksChecked) << fc.name << " in pieces of " << piece;
        }
    }
}

TEST(StreamDecoder, ReadsAStreamThatArrivesInPiecesAndLeavesWhatFollowsIt) {
    const auto c = Download(3, 24, 2);
    auto input = c.stream;
    // A second command follows the download; the decoder must stop at the end command and leave it
    // unread.
    const std::string next = "~MDEL*\r~X5\r";
    input.insert(input.end(), next.begin(), next.end());
    for (std::size_t piece : {1, 3, 999, 1000, 1002, 65536}) {
        StreamDecoder decoder;
        std::size_t took = 0;
        // The loop stops feeding once the decoder is done, and took must then equal the download's
        // length exactly.
        for (std::size_t at = 0; at < input.size() && !decoder.Done(); at += piece)
            took += decoder.Feed(std::span(input).subspan(at, std::min(piece, input.size() - at)));
        ASSERT_TRUE(decoder.Done()) << "pieces of " << piece;
        ASSERT_TRUE(decoder.Result().Ok()) << decoder.Result().Fault->What;
        EXPECT_EQ(took, c.stream.size()) << "pieces of " << piece;
        EXPECT_TRUE(std::ranges::equal(decoder.Result().Image.Bytes(), c.image));
    }
}

TEST(StreamDecoder, NoStreamIsLongerThanTheLargestOfTheProfiles) {
    // Big5 24x24 is the largest image; its stream is the one a listener must be ready for.
    EXPECT_EQ(LongestDownloadStreamLength(), 990623);
}

TEST(StreamDecoder, KeepsTheBlocksThatCheckedOutBeforeAFault) {
    const auto c = Download(1, 16, 1);
    auto stream = c.stream;
    // The stream is cut 10 bytes into the third block, after two whole blocks.
    stream.resize(c.headerEnd + 2 * 1001 + 10);
    auto d = DecodeDownloadStream(stream);
    EXPECT_FALSE(d.Ok());
    EXPECT_TRUE(d.HeaderRead);
    EXPECT_EQ(d.BlocksChecked, 2);
    // The two checked blocks, 2000 bytes, stay in the image even though the decode failed.
    EXPECT_EQ(d.Image.Length(), 2000);
}

}  // namespace
}  // namespace tavelin
