/*
 * Checks `preview` against the bytes `download` produces for the same charset, size and font. Each
 * case first downloads into a file and decodes it, then previews its text to a PNG at scale 1 with
 * no margin, and compares every pixel of every glyph with its bit in the decoded image. A second
 * test covers scaling, margins, the frame drawn for a character the set lacks, and the exit codes
 * for unmappable and non-UTF-8 text.
 */
#include <gtest/gtest.h>
#include <png.h>

#include "run_cli.h"
#include "stream/stream_decoder.h"
#include "temp_dir.h"

namespace tavelin {
namespace {

using testing::RunTavelin;

struct Png {
    int width = 0, height = 0;
    std::vector<std::uint8_t> grey;
    // A pixel whose grey value is below 64 counts as ink; any lighter grey counts as blank.
    bool Ink(int x, int y) const { return grey[std::size_t(y * width + x)] < 64; }
};

Png ReadPng(const std::string& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    EXPECT_TRUE(png_image_begin_read_from_file(&image, path.c_str())) << image.message;
    // Asking libpng for 8-bit greyscale makes PNG_IMAGE_SIZE width times height bytes, one per
    // pixel, which matches the index Ink computes.
    image.format = PNG_FORMAT_GRAY;
    Png png{int(image.width), int(image.height), {}};
    png.grey.resize(PNG_IMAGE_SIZE(image));
    EXPECT_TRUE(png_image_finish_read(&image, nullptr, png.grey.data(), 0, nullptr));
    return png;
}

// Where a glyph sits in the image, worked out here by hand from the passes, not by the code
// under test: index of the glyph among the double-byte ones, or of the single byte.
struct Expect {
    std::size_t index;
    bool single;
};

struct PreviewCase {
    std::string name;
    std::vector<std::string> choice;  // --charset, --size, --font
    int cell;
    std::int64_t doubleByteLength;
    std::string text;
    std::vector<Expect> glyphs;
};

TEST(PreviewCommand, DrawsTheGlyphsTheDownloadedStreamCarriesDotForDot) {
    // For 中 the lead A4 is row 3 of 157, and trail A4 skips the 34 bytes 7F-A0: 0xA4 - 0x40 - 34 =
    // 66. The あ entry is row 1 of 189 with trail A0 giving 96, and ｱ is single-byte index 128 +
    // 0x11 = 145.
    const PreviewCase cases[] = {
        // 中 A4A4, 文 A4E5 (Big5 rows hold 157: 40-7E then A1-FE), then ASCII.
        {"Big5 mixed",
         {"--charset", "big5", "--size", "16", "--font", "Unifont"},
         16,
         437088,
         "中文 A1",
         {{3 * 157 + (0xA4 - 0x40 - 34), false},
          {3 * 157 + (0xE5 - 0x40 - 34), false},
          {' ', true},
          {'A', true},
          {'1', true}}},
        // あ 82A0, ｱ half-width katakana B1 (single bytes: 0-7F, then A0-DF), z.
        {"Shift-JIS with kana",
         {"--charset", "japanese", "--size", "24", "--font", "IPAMincho"},
         24,
         816480,
         "あｱz",
         {{1 * 189 + (0xA0 - 0x40), false}, {128 + (0xB1 - 0xA0), true}, {'z', true}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempDir dir;
        auto args = c.choice;
        args.insert(args.begin(), "download");
        args.insert(args.end(), {"--font-id", "1", "--port", "file:" + (dir / "s.bin").string()});
        ASSERT_EQ(RunTavelin(args).exitCode, 0);
        const auto decoded = DecodeDownloadStream(testing::ReadBytes(dir / "s.bin"));
        ASSERT_TRUE(decoded.Ok()) << decoded.Fault->What;
        const auto image = decoded.Image.Bytes();

        args = c.choice;
        args.insert(args.begin(), "preview");
        args.insert(args.end(), {"--text", c.text, "--png", (dir / "p.png").string(), "--scale",
                                 "1", "--margin", "0"});
        auto run = RunTavelin(args);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const auto png = ReadPng((dir / "p.png").string());

        const int n = c.cell;
        int width = 0;
        // Single-byte glyphs are 8 dots narrower than the cell, 8 at size 16 and 16 at size 24, so
        // the Big5 case expects 16 + 16 + 8 + 8 + 8 = 56 pixels across.
        for (const auto& g : c.glyphs) width += g.single ? n - 8 : n;
        ASSERT_EQ(png.width, width);
        ASSERT_EQ(png.height, n);
        int x0 = 0, ink = 0;
        for (const auto& g : c.glyphs) {
            const int w = g.single ? n - 8 : n;
            // Double-byte glyphs start at offset 0 and take n*n/8 bytes each, 32 at 16 dots.
            // Single-byte ones follow after doubleByteLength at w*n/8 bytes each, so 'A' at size
            // 16 starts at 437088 + 65 * 16.
            const std::size_t at =
                g.single ? std::size_t(c.doubleByteLength) + g.index * std::size_t(w * n / 8)
                         : g.index * std::size_t(n * n / 8);
            for (int y = 0; y < n; ++y)
                for (int x = 0; x < w; ++x) {
                    // Each glyph row takes w/8 bytes, and bits run most significant first, so dot
                    // x is bit 7 - x%8 of byte x/8 in that row.
                    const bool dot =
                        (image[at + std::size_t(y * w / 8 + x / 8)] >> (7 - x % 8)) & 1;
                    ASSERT_EQ(png.Ink(x0 + x, y), dot)
                        << "glyph at x " << x0 << ", dot " << x << "," << y;
                    ink += dot;
                }
            x0 += w;
        }
        EXPECT_GT(ink, 50);  // the glyphs are not blank
    }
}

TEST(PreviewCommand, ScalesEachDotAndFramesWhatTheSetLacks) {
    testing::TempDir dir;
    const auto png = (dir / "p.png").string();
    // é has no Big5 code; 中 does. Scale 3, margin 5 pixels, two lines.
    auto run = RunTavelin({"preview", "--charset", "big5", "--size", "16", "--font", "Unifont",
                           "--text", "é中\nA", "--png", png, "--scale", "3", "--margin", "5"});
    // An unmappable character gives exit 1, but the PNG is still written with a frame in that
    // character's place, which the checks below rely on.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("U+00E9 'é' (line 1, column 1)"), std::string::npos) << run.err;
    const auto p = ReadPng(png);
    // 82 = 5 + (8 + 16) * 3 + 5, and the height 106 = 5 + 2 * 16 * 3 + 5.
    EXPECT_EQ(p.width, (8 + 16) * 3 + 10);  // é as a half-width frame, then 中
    EXPECT_EQ(p.height, 2 * 16 * 3 + 10);
    for (int x = 0; x < p.width; ++x) EXPECT_FALSE(p.Ink(x, 4)) << "margin, x " << x;
    for (int y = 5; y < 5 + 48; ++y)
        for (int x = 5; x < 5 + 24; ++x) EXPECT_FALSE(p.Ink(x, y)) << "the frame is not ink";
    // Dots come in 3x3 squares.
    for (int y = 5; y < 5 + 48; y += 3)
        for (int x = 5 + 24; x < 5 + 72; x += 3)
            for (int d = 1; d < 3; ++d) {
                EXPECT_EQ(p.Ink(x + d, y), p.Ink(x, y));
                EXPECT_EQ(p.Ink(x, y + d), p.Ink(x, y));
            }

    run = RunTavelin(
        {"preview", "--charset", "big5", "--font", "Unifont", "--text", "a\xFF", "--png", png});
    // Bytes that are not UTF-8 are a usage error, exit 2; offsets count from 0, so the 0xFF after
    // 'a' is byte 1.
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("not UTF-8 at byte 1"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace tavelin
