/*
 * Checks the font catalog: the Windows character-set numbers read from each face's code-page bits,
 * the default set per profile, script lookup by name and number, and which families may fill a
 * cell. Also checks how Windows face names map to installed ones, and how samples and typed text
 * are drawn into row-major bitmaps of one bit per dot.
 */
#include "font/font_catalog.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "font/font_error.h"
#include "render_test_support.h"

namespace tavelin {
namespace {

using Sets = std::vector<std::uint8_t>;

// The sets are Windows character-set numbers (ScriptOf(134) names gb2312, ScriptNamed("johab")
// gives 130). Whole vectors are compared, so their order matters as well as their members; a path
// is accepted as well as a family name.
TEST(FontCatalog, CharacterSetsComeFromTheCodePageBits) {
    struct Case {
        const char* face;
        Sets sets;
    };
    const Case cases[] = {
        {test::kUMingTW, {136, 134, 128, 0}},
        {test::kIPAMincho, {128, 0}},
        {"UnDotum", {136, 128, 129, 130, 0}},
        {test::kUnifont, {136, 134, 128, 129, 130, 0}},
        {"DejaVu Sans Mono", {0}},
        {"/usr/share/fonts/opentype/ipafont-mincho/ipam.ttf", {128, 0}},
    };
    for (const auto& c : cases) EXPECT_EQ(SupportedCharsets(c.face), c.sets) << c.face;
    EXPECT_THROW(SupportedCharsets("No Such Family"), FontError);
}

// The profile's own set wins when the font has it; the other cases show which set is picked when
// it is absent.
TEST(FontCatalog, DefaultScriptIsTheProfilesOwnWhenTheFontHasIt) {
    EXPECT_EQ(DefaultCharset(ProfileByIndex(0), Sets{136, 134, 128, 0}), 136);
    EXPECT_EQ(DefaultCharset(ProfileByIndex(1), Sets{136, 134, 128, 0}), 134);
    EXPECT_EQ(DefaultCharset(ProfileByIndex(3), Sets{136, 128, 129, 130, 0}), 129);
    EXPECT_EQ(DefaultCharset(ProfileByIndex(3), Sets{130, 0}), 130);
    EXPECT_EQ(DefaultCharset(ProfileByIndex(0), Sets{128, 0}), 128);  // then refused
    EXPECT_EQ(DefaultCharset(ProfileByIndex(2), Sets{0}), 0);
}

TEST(FontCatalog, ScriptsByNameAndCharacterSet) {
    EXPECT_EQ(ScriptNamed("johab")->charset, 130);
    EXPECT_EQ(ScriptOf(134)->name, "gb2312");
    EXPECT_EQ(ScriptNamed("latin"), nullptr);
    EXPECT_EQ(ScriptOf(1), nullptr);
}

// Families qualify by fontconfig spacing or by every ideograph having one advance, as the comments
// below split them.
TEST(FontCatalog, CellFamiliesAreFixedPitchOrCjkWithOneIdeographAdvance) {
    auto families = ListCellFamilies();
    auto find = [&](std::string_view name) {
        return std::find_if(families.begin(), families.end(),
                            [&](const CellFamily& f) { return f.family == name; });
    };
    // Monospaced or dual-width by fontconfig's spacing
    ASSERT_NE(find("DejaVu Sans Mono"), families.end());
    EXPECT_GE(find("DejaVu Sans Mono")->styles.size(), 4u);
    EXPECT_NE(find(test::kIPAMincho), families.end());
    EXPECT_NE(find(test::kUnifont), families.end());
    // No spacing value, but every ideograph one advance
    auto uming = find(test::kUMingTW);
    ASSERT_NE(uming, families.end());
    EXPECT_EQ(uming->charsets, (Sets{136, 134, 128, 0}));
    EXPECT_NE(find("WenQuanYi Zen Hei"), families.end());
    // Proportional Latin faces have no place in a cell
    EXPECT_EQ(find("DejaVu Sans"), families.end());
    EXPECT_EQ(find("DejaVu Serif"), families.end());
}

// Known Windows faces map to installed free ones; a name that is installed or unknown comes back
// unchanged, and profile 2 has no default face.
TEST(FontCatalog, WindowsFacesBecomeTheirFreeCounterparts) {
    EXPECT_EQ(ResolveWindowsFace("MingLiU"), "AR PL UMing TW");
    EXPECT_EQ(ResolveWindowsFace("ms mincho"), "IPAMincho");
    EXPECT_EQ(ResolveWindowsFace("新宋体"), "AR PL UMing CN");
    EXPECT_EQ(ResolveWindowsFace("IPAMincho"), "IPAMincho");  // installed: kept
    EXPECT_EQ(ResolveWindowsFace("No Such Family"), "No Such Family");

    EXPECT_EQ(DefaultFaceText(ProfileByIndex(0)), "細明體");
    EXPECT_EQ(DefaultFaceText(ProfileByIndex(1)), "新宋体");
    EXPECT_EQ(DefaultFaceName(ProfileByIndex(0)), "AR PL UMing TW");
    EXPECT_EQ(DefaultFaceName(ProfileByIndex(1)), "AR PL UMing CN");
    EXPECT_EQ(DefaultFaceName(ProfileByIndex(2)), "");
}

TEST(FontCatalog, SampleIsDrawnAsTheImageDrawsIt) {
    auto font = test::Font(test::kUMingTW, CHINESEBIG5_CHARSET, {.bold = true});
    auto sample = DrawSample(ProfileByIndex(0), font, 24);
    // Four Big5 characters in 24-dot cells, two ASCII letters in 16-dot ones.
    EXPECT_EQ(sample.width, 4 * 24 + 2 * 16);
    EXPECT_EQ(sample.height, 24);
    EXPECT_EQ(sample.missing, 0);
    std::vector<std::uint8_t> first;
    for (int y = 0; y < 24; ++y)
        for (int b = 0; b < 3; ++b)
            first.push_back(sample.rows[static_cast<std::size_t>(y * 16 + b)]);
    EXPECT_EQ(first, test::DrawAlone(font, 24, 24, "\xC1\x63", false));

    // The three missing characters are counted instead of failing the drawing.
    auto korean = DrawSample(ProfileByIndex(3), test::Font(test::kUMingTW, HANGEUL_CHARSET), 16);
    EXPECT_EQ(korean.missing, 3);  // no Hangul in a Chinese face
}

TEST(FontCatalog, TypedTextTakesEachCharactersCodeAndWidth) {
    const auto font = test::Font(test::kUMingTW, CHINESEBIG5_CHARSET);
    // 永 is Big5 A5C3; A a single byte; 한 is no code of Big5.
    const auto text = DrawText(ProfileByIndex(0), font, 16,
                               "\xE6\xB0\xB8"
                               "A\n"
                               "\xED\x95\x9C");
    // Three cells of 16, 8 and 16 dots make 40 dots, which is 5 bytes a row; the character outside
    // Big5 is counted in outside and still takes a wide cell.
    ASSERT_EQ(text.width, 16 + 8 + 16);
    EXPECT_EQ(text.outside, 1);
    EXPECT_EQ(text.missing, 0);
    // Copies a cell out of the 5-byte rows, so cellAt(16, 8) reads byte 2 of each of the 16 rows.
    auto cellAt = [&](int x0, int width) {
        std::vector<std::uint8_t> rows;
        for (int y = 0; y < 16; ++y)
            for (int b = 0; b < width / 8; ++b)
                rows.push_back(
                    text.rows[static_cast<std::size_t>(y * text.width / 8 + x0 / 8 + b)]);
        return rows;
    };
    EXPECT_EQ(cellAt(0, 16), test::DrawAlone(font, 16, 16, "\xA5\xC3", false));
    EXPECT_EQ(cellAt(16, 8), test::DrawAlone(font, 8, 16, "A", true));
    // The cell for the character outside the set is left blank, with no ink at all.
    EXPECT_EQ(test::InkCount(cellAt(24, 16)), 0);
}

}  // namespace
}  // namespace tavelin
