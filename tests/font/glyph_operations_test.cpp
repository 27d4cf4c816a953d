/*
 * Checks the four glyph operations, which append packed one-bit glyph cells to a FontImage from a
 * ChosenFont while stepping a Gauge. Each operation runs over a small range with a plain font and
 * with styled fonts, and the tests compare ink counts and full rows glyph by glyph. Further tests
 * compare the MSB-first row packing of DrawGlyphRows against GlyphCell::Ink. They check that ink
 * past the cell is clipped, by setting it beside a render three times as wide from DrawAlone. They
 * also check that a bad range or size throws and adds nothing.
 */
#include "font/glyph_operations.h"

#include <gtest/gtest.h>

#include "profiles/charset_profiles.h"
#include "render_test_support.h"

namespace tavelin {
namespace {

using test::DrawAlone;
using test::Font;
using test::InkCount;

// Every operation runs on a small range; all must honour the chosen style.
struct Operation {
    const char* name;
    std::uint8_t charset;
    // Gives the bytes per glyph as width × 16 / 8, so 16 gives 32 bytes and 8 gives 16.
    int glyphWidth;  // cell width at N = 16
    std::function<void(FontImage&, const ChosenFont&, Gauge&)> run;
};

std::vector<Operation> Operations() {
    return {
        {"AddBig5Glyphs", CHINESEBIG5_CHARSET, 16,
         [](FontImage& i, const ChosenFont& f, Gauge& g) {
             // Arguments run image, first lead and trail, last lead and trail, cell size, font,
             // gauge; this draws A440 to A444.
             AddBig5Glyphs(i, 0xA4, 0x40, 0xA4, 0x44, 16, f, g);
         }},
        {"AddDoubleByteGlyphs", GB2312_CHARSET, 16,
         [](FontImage& i, const ChosenFont& f, Gauge& g) {
             AddDoubleByteGlyphs(i, 0xB0, 0xA1, 0xB0, 0xA5, 16, f, g);
         }},
        {"AddAsciiGlyphs", HANGEUL_CHARSET, 8,
         [](FontImage& i, const ChosenFont& f, Gauge& g) { AddAsciiGlyphs(i, 16, f, g); }},
        {"AddKanaGlyphs", SHIFTJIS_CHARSET, 8,
         [](FontImage& i, const ChosenFont& f, Gauge& g) { AddKanaGlyphs(i, 16, f, g); }},
    };
}

// A row inked from edge to edge that the plain glyph does not have: Unifont's advance is the
// cell's width, so its underline spans the cell.
bool HasLineThePlainGlyphLacks(std::span<const std::uint8_t> styled,
                               std::span<const std::uint8_t> plain, int rowBytes) {
    // Row k counts as full only when each of its rowBytes bytes is 0xFF.
    auto full = [rowBytes](std::span<const std::uint8_t> glyph, std::size_t k) {
        for (int b = 0; b < rowBytes; ++b)
            if (glyph[k * rowBytes + b] != 0xFF) return false;
        return true;
    };
    // styled.size() / rowBytes is the row count, which is 16 here.
    for (std::size_t k = 0; k < styled.size() / rowBytes; ++k)
        if (full(styled, k) && !full(plain, k)) return true;
    return false;
}

TEST(GlyphOperations, EveryOperationHonoursBoldAndUnderline) {
    for (const auto& op : Operations()) {
        Gauge gauge;
        FontImage plain, bold, underlined;
        op.run(plain, Font(test::kUnifont, op.charset), gauge);
        op.run(bold, Font(test::kUnifont, op.charset, {.bold = true}), gauge);
        op.run(underlined, Font(test::kUnifont, op.charset, {.underline = true}), gauge);
        // Styling changes bits, never the image length.
        ASSERT_EQ(plain.Length(), bold.Length());
        auto glyphBytes = static_cast<std::size_t>(op.glyphWidth * 16 / 8);
        std::size_t glyphs = plain.Bytes().size() / glyphBytes, bolder = 0, lined = 0, drawn = 0;
        for (std::size_t g = 0; g < glyphs; ++g) {
            auto p = plain.Bytes().subspan(g * glyphBytes, glyphBytes);
            auto b = bold.Bytes().subspan(g * glyphBytes, glyphBytes);
            auto u = underlined.Bytes().subspan(g * glyphBytes, glyphBytes);
            std::vector<std::uint8_t> pv(p.begin(), p.end()), bv(b.begin(), b.end());
            // Glyphs with no ink in the plain image are left out of every count.
            if (InkCount(pv) == 0) continue;  // control codes, spaces
            ++drawn;
            bolder += InkCount(bv) > InkCount(pv);
            // rowBytes is 2 for 16-dot cells and 1 for 8-dot cells.
            lined += HasLineThePlainGlyphLacks(u, p, op.glyphWidth / 8);
        }
        // More than three drawn glyphs are needed for the equalities below to mean anything.
        ASSERT_GT(drawn, 3u) << op.name;
        // Only the underscore, which fills its row, has no room to grow.
        std::size_t underscores = op.glyphWidth == 8 ? 1 : 0;
        EXPECT_EQ(bolder, drawn - underscores) << op.name;
        // Each drawn glyph must gain a full-width row when underlined.
        EXPECT_EQ(lined, drawn) << op.name;
    }
}

TEST(GlyphOperations, ItalicAndStrikeoutChangeTheGlyphs) {
    for (const auto& op : Operations()) {
        Gauge gauge;
        FontImage plain, styled;
        op.run(plain, Font(test::kUnifont, op.charset), gauge);
        op.run(styled, Font(test::kUnifont, op.charset, {.italic = true, .strikeout = true}),
               gauge);
        EXPECT_FALSE(std::equal(plain.Bytes().begin(), plain.Bytes().end(), styled.Bytes().begin()))
            << op.name;
    }
}

TEST(GlyphOperations, RowsArePackedMostSignificantBitFirstWithNoPadding) {
    // A 24-dot double-byte row is exactly 3 bytes and a single-byte row exactly 2.
    for (int width : {24, 16}) {
        GlyphCell cell;
        SetGlyphCellSize(cell, width, 24);
        cell.faceName = test::kUMingTW;
        SelectCellFontCharset(cell, 24, Font(test::kUMingTW, CHINESEBIG5_CHARSET));
        std::vector<std::uint8_t> rows(static_cast<std::size_t>(width * 24 / 8));
        DrawGlyphRows(cell, "\xC5\x40", rows.data());
        int ink = 0;
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < width; ++x) {
                bool bit =
                    (rows[static_cast<std::size_t>(y * width / 8 + x / 8)] >> (7 - x % 8)) & 1;
                EXPECT_EQ(bit, cell.Ink(x, y)) << x << "," << y;
                ink += bit;
            }
        // More than 40 inked dots, so an empty render cannot pass by agreeing with an empty cell.
        EXPECT_GT(ink, 40);
    }
}

TEST(GlyphOperations, InkBeyondTheCellIsCutOffAndNeverReachesANeighbour) {
    // Bold italic underlined glyphs overhang a single-byte cell 8 dots wide.
    auto font = Font(test::kUMingTW, CHINESEBIG5_CHARSET,
                     {.bold = true, .italic = true, .underline = true});
    Gauge gauge;
    FontImage image;
    // At size 16 each ASCII glyph is 16 bytes and sits at code × 16.
    AddAsciiGlyphs(image, 16, font, gauge);
    int overhanging = 0;
    for (int code = 0x21; code < 0x7F; ++code) {
        // The same glyph drawn into a cell three times as wide shows what was cut off.
        auto wide = DrawAlone(font, 24, 16, std::string(1, char(code)), true);
        std::vector<std::uint8_t> cropped, spilled;
        for (int y = 0; y < 16; ++y) {
            cropped.push_back(wide[static_cast<std::size_t>(y * 3)]);
            spilled.push_back(wide[static_cast<std::size_t>(y * 3 + 1)]);
        }
        // Glyph 0x41, for example, starts at byte 0x410.
        auto got = image.Bytes().subspan(static_cast<std::size_t>(code * 16), 16);
        EXPECT_TRUE(std::equal(got.begin(), got.end(), cropped.begin())) << char(code);
        // Counts glyphs with any ink in dots 8 to 15.
        overhanging += InkCount(spilled) > 0;
    }
    // Fewer than 11 overhanging glyphs would leave the cropping check above nearly untested.
    EXPECT_GT(overhanging, 10);  // or the test shows nothing
}

TEST(GlyphOperations, RefusesRangesAndSizesTheImageCannotHold) {
    Gauge gauge;
    FontImage image;
    auto font = Font(test::kUnifont, GB2312_CHARSET);
    // First lead B1 lies past last lead B0, so the range is reversed.
    EXPECT_THROW(AddDoubleByteGlyphs(image, 0xB1, 0xA1, 0xB0, 0xA5, 16, font, gauge),
                 std::invalid_argument);
    EXPECT_THROW(AddAsciiGlyphs(image, 12, font, gauge), std::invalid_argument);
    // Neither refused call may leave part of its glyphs in the image.
    EXPECT_EQ(image.Length(), 0);
}

}  // namespace
}  // namespace tavelin
