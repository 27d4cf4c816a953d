// A face's fit for a character set, with the fonts installed here: what its character map
// lacks, what the cell cuts, what comes out empty.
#include "font/font_fit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "damaged_font.h"
#include "font/font_error.h"
#include "font/font_lookup.h"
#include "font/render_font_image.h"
#include "render_test_support.h"
#include "temp_dir.h"

namespace tavelin {
namespace {

using test::Font;

std::vector<std::string> Hex(const std::vector<SetCode>& codes) {
    std::vector<std::string> hex;
    for (const auto& c : codes) hex.push_back(CodeHex(c));
    return hex;
}

TEST(SetCodes, FollowTheImageOrderAndReadEachCodeInItsSet) {
    const auto& big5 = SetCodesOf(ProfileByIndex(0), CHINESEBIG5_CHARSET);
    ASSERT_EQ(big5.size(), 13659u + 128u);
    EXPECT_EQ(CodeHex(big5[0]), "A140");
    EXPECT_EQ(big5[0].character, U'\u3000');
    EXPECT_EQ(CodeHex(big5[63]), "A1A1");  // trails 7F to A0 take no place
    EXPECT_EQ(CodeHex(big5[13659 + 0x41]), "41");
    EXPECT_EQ(big5[13659 + 0x41].character, U'A');
    // Kana follow ASCII in the Japanese image; 0xA0 is no character.
    const auto& sjis = SetCodesOf(ProfileByIndex(2), SHIFTJIS_CHARSET);
    const SetCode& a0 = sjis[11340 + 128];
    EXPECT_EQ(CodeHex(a0), "A0");
    EXPECT_FALSE(a0.character);
    EXPECT_EQ(sjis[11340 + 129].character, U'\uFF61');
}

TEST(Coverage, FromTheCharacterMapOfInstalledFaces) {
    struct Case {
        int profile;
        const char* face;
        std::uint8_t charset;
        int minMissing, maxMissing;
        bool consent;
    };
    // Counts measured here (the missing codes do not depend on the size).
    const Case cases[] = {
        {0, test::kUMingTW, CHINESEBIG5_CHARSET, 1, 1, false},
        {0, "UnDotum", CHINESEBIG5_CHARSET, 8800, 9000, true},  // 8,900
        {2, test::kUMingTW, SHIFTJIS_CHARSET, 400, 500, true},  // 436
        {2, test::kIPAMincho, SHIFTJIS_CHARSET, 1, 1, false},   // 8794, U+2211
        {3, test::kUnifont, HANGEUL_CHARSET, 0, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.face) + " for " + std::string(ProfileByIndex(c.profile).Name));
        const Coverage coverage =
            MeasureCoverage(ProfileByIndex(c.profile), Font(c.face, c.charset));
        EXPECT_GE(coverage.Missing(), c.minMissing);
        EXPECT_LE(coverage.Missing(), c.maxMissing);
        EXPECT_EQ(coverage.NeedsConsent(), c.consent);
    }
}

TEST(Coverage, UMingLacksA1C3AndCountsUnassignedAndUserDefinedCodesApart) {
    const Coverage coverage =
        MeasureCoverage(ProfileByIndex(0), Font(test::kUMingTW, CHINESEBIG5_CHARSET));
    EXPECT_EQ(Hex(coverage.missing), std::vector<std::string>{"A1C3"});
    EXPECT_EQ(coverage.missing[0].character, U'\uFFE3');
    // 62 codes with no character (A3C0-A3FE but A3E1) and the user-defined row C6A1-C6FE,
    // which windows-950 maps to private use (C6E5 among them: UMing has no glyph for it).
    EXPECT_EQ(coverage.unassigned, 62 + 94);
    EXPECT_EQ(coverage.codes, 13659 + 128);
    // The 33 ASCII controls are no characters to lack.
    EXPECT_EQ(coverage.characters, coverage.codes - coverage.unassigned - 33);
}

TEST(Coverage, ADamagedCharacterMapLacksEverything) {
    testing::TempDir dir;
    const std::string path =
        test::CopyWithZeroedCmap(LocateFont(test::kIPAMincho).path, dir.path());
    // Its code pages still claim Shift-JIS, so the character-set check lets it through.
    const auto sets = SupportedCharsets(path);
    ASSERT_NE(std::find(sets.begin(), sets.end(), SHIFTJIS_CHARSET), sets.end());

    const Coverage coverage =
        MeasureCoverage(ProfileByIndex(2), Font(path.c_str(), SHIFTJIS_CHARSET));
    EXPECT_GT(coverage.characters, 7000);
    EXPECT_EQ(coverage.Missing(), coverage.characters);
    EXPECT_TRUE(coverage.NeedsConsent());
}

TEST(Coverage, TheOnePercentLineCountsCharactersNotCodes) {
    Coverage c;
    c.characters = 1000;
    c.missing.resize(9);
    EXPECT_FALSE(c.NeedsConsent());
    c.missing.resize(10);
    EXPECT_TRUE(c.NeedsConsent());
    c.characters = 0;
    c.missing.clear();
    EXPECT_FALSE(c.NeedsConsent());
}

TEST(CheckFit, CountsTheInkTheCellCutsOnEachSide) {
    // IPAMincho at 24x24 draws a few Shift-JIS glyphs above its cell: the fullwidth macron
    // entirely (so it also comes out empty), and two capitals with diacritics by 4 dots.
    Gauge gauge;
    const FitReport report =
        CheckFit(ProfileByIndex(2), 24, Font(test::kIPAMincho, SHIFTJIS_CHARSET), gauge);
    ASSERT_EQ(report.clipped.size(), 3u);
    const ClippedGlyph& worst = report.clipped[0];
    EXPECT_EQ(CodeHex(worst.code), "8150");
    EXPECT_EQ(worst.lost.top, 22);
    EXPECT_EQ(worst.lost.Total(), 22);
    EXPECT_EQ(CodeHex(report.clipped[1].code), "8446");  // U+0401, then by image order
    EXPECT_EQ(report.clipped[1].lost.top, 4);
    EXPECT_EQ(Hex(report.empty), std::vector<std::string>{"8150"});

    // AR PL UKai TW overhangs on the left: 17 Big5 glyphs, box drawings among them.
    const FitReport ukai =
        CheckFit(ProfileByIndex(0), 24, Font("AR PL UKai TW", CHINESEBIG5_CHARSET), gauge);
    EXPECT_EQ(ukai.clipped.size(), 17u);
    for (const auto& glyph : ukai.clipped) {
        EXPECT_GT(glyph.lost.left, 0) << CodeHex(glyph.code);
        EXPECT_EQ(glyph.lost.Total(), glyph.lost.left) << CodeHex(glyph.code);
    }
    // What the cell cuts is what the image lacks: the same glyphs drawn there show the rest.
    EXPECT_TRUE(ukai.empty.empty());
}

TEST(Coverage, AnUnknownFaceIsAFontError) {
    EXPECT_THROW(MeasureCoverage(ProfileByIndex(0), Font("No Such Family", CHINESEBIG5_CHARSET)),
                 FontError);
}

TEST(ServingFaces, NameFacesThatHaveTheSetAndNotThoseThatLackIt) {
    const std::string big5 = ServingFacesLine(ProfileByIndex(0));
    EXPECT_NE(big5.find("AR PL UMing TW"), std::string::npos) << big5;
    EXPECT_EQ(big5.find("UnDotum"), std::string::npos) << big5;  // has the script, lacks 9,056
    EXPECT_EQ(big5.find("IPAMincho"), std::string::npos) << big5;
}

}  // namespace
}  // namespace tavelin
