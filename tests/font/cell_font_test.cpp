/*
 * Checks CellFont against installed fonts: how a cell height maps to pixels per em and an ascent
 * through the Windows metrics, when a bitmap strike is used, and whether bold and italic come from
 * the family's own faces or are synthesised. Also checks that a missing family or a file that is
 * no font raises a FontError naming it.
 */
#include "font/cell_font.h"

#include <gtest/gtest.h>

#include "font/Unit2.h"
#include "font/font_error.h"
#include "profiles/charset_profiles.h"
#include "render_test_support.h"

namespace tavelin {
namespace {

// A value of -1 means no row with ink was found.
struct InkRows {
    int top = -1, bottom = -1;
};

// Draws one character into an n by n cell and records the first and last rows with any ink; a
// blank glyph leaves both at -1.
InkRows InkRowsOf(CellFont& font, char32_t ch, int n) {
    GlyphCell cell;
    cell.Resize(n, n);
    EXPECT_TRUE(font.Draw(ch, cell));
    InkRows rows;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            if (cell.Ink(x, y)) {
                if (rows.top < 0) rows.top = y;
                rows.bottom = y;
            }
    return rows;
}

// A positive height is ascent plus descent as OS/2 usWinAscent + usWinDescent give them.
// IPAMincho (2048 units a em) has win 1802 + 455 but hhea 1802 + 246, so the two mappings
// part: at 24 dots the win cell gives 21.78 pixels a em and an ascent of 19, hhea 24 and 21.
TEST(CellFont, CellHeightMapsThroughTheWindowsMetrics) {
    CellFont mincho(CellLogFont(24, test::kIPAMincho, {}, SHIFTJIS_CHARSET));
    EXPECT_EQ(mincho.Ascent(), 19);
    // 2048 units over win 1802 + 455 = 2257 gives 24 × 2048 / 2257 ≈ 21.78 pixels a em.
    EXPECT_NEAR(mincho.PixelsPerEm(), 24.0 * 2048 / 2257, 0.5);
    auto kuni = InkRowsOf(mincho, U'国', 24);
    EXPECT_GE(kuni.top, 0);
    EXPECT_LE(kuni.bottom, 20);  // the hhea mapping reaches row 22

    // Where win and hhea agree (AR PL UMing: 917 + 155 of 1024) both give 22.9 and 21.
    CellFont uming(CellLogFont(24, test::kUMingTW, {}, CHINESEBIG5_CHARSET));
    EXPECT_EQ(uming.Ascent(), 21);
    // 917 + 155 = 1072, so 24 × 1024 / 1072 ≈ 22.93.
    EXPECT_NEAR(uming.PixelsPerEm(), 24.0 * 1024 / 1072, 0.05);
}

TEST(CellFont, BitmapStrikesServeTheirOwnSizeUnlessItalicMustBeMade) {
    // The 16-dot cell is served by the face's strike, the 24-dot one is not, and italic at 16
    // turns the strike off.
    EXPECT_TRUE(CellFont(CellLogFont(16, test::kUMingTW, {}, CHINESEBIG5_CHARSET)).UsesStrike());
    EXPECT_FALSE(CellFont(CellLogFont(24, test::kUMingTW, {}, CHINESEBIG5_CHARSET)).UsesStrike());
    EXPECT_FALSE(CellFont(CellLogFont(16, test::kUMingTW, {.italic = true}, CHINESEBIG5_CHARSET))
                     .UsesStrike());
}

TEST(CellFont, BoldAndItalicUseTheFamilysOwnFacesOrAreMade) {
    CellFont ownBold(CellLogFont(24, "DejaVu Sans Mono", {.bold = true}, ANSI_CHARSET));
    EXPECT_TRUE(ownBold.File().bold);
    EXPECT_FALSE(ownBold.SynthesisesBold());
    CellFont ownItalic(CellLogFont(24, "DejaVu Sans Mono", {.italic = true}, ANSI_CHARSET));
    EXPECT_TRUE(ownItalic.File().italic);
    EXPECT_FALSE(ownItalic.SynthesisesItalic());

    CellFont madeBold(
        CellLogFont(24, test::kUMingTW, {.bold = true, .italic = true}, CHINESEBIG5_CHARSET));
    EXPECT_TRUE(madeBold.SynthesisesBold());
    EXPECT_TRUE(madeBold.SynthesisesItalic());
}

// A font given by file path takes its family name from the file itself.
TEST(CellFont, FindsFamiliesAndFilesAndNamesWhatItCannotUse) {
    try {
        CellFont missing(CellLogFont(24, "MS Mincho", {}, SHIFTJIS_CHARSET));
        FAIL() << "a family that is not installed was accepted";
    } catch (const FontError& e) {
        EXPECT_NE(std::string(e.what()).find("\"MS Mincho\""), std::string::npos) << e.what();
    }
    CellFont file(
        CellLogFont(16, "/usr/share/fonts/opentype/unifont/unifont.otf", {}, CHINESEBIG5_CHARSET));
    EXPECT_EQ(file.File().family, "Unifont");
    EXPECT_TRUE(file.HasGlyph(U'一'));
    try {
        CellFont unreadable(CellLogFont(16, TAVELIN_TEST_DATA "/not-a-font.ttf", {}, 0));
        FAIL() << "a file that is no font was accepted";
    } catch (const FontError& e) {
        EXPECT_NE(std::string(e.what()).find("not-a-font.ttf"), std::string::npos) << e.what();
    }
}

}  // namespace
}  // namespace tavelin
