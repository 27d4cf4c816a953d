#include "profiles/charset_profiles.h"

#include <gtest/gtest.h>

namespace tavelin {
namespace {

struct LengthCase {
    int profile;
    int cell;
    std::int64_t doubleByte;
    std::int64_t total;
};

// Image lengths follow from the passes alone; these are the printer's figures.
TEST(CharsetProfiles, ImageLengthsForEveryProfileAndSize) {
    const LengthCase cases[] = {
        {0, 16, 437088, 439136}, {0, 24, 983448, 989592}, {1, 16, 261696, 263744},
        {1, 24, 588816, 594960}, {2, 16, 362880, 365952}, {2, 24, 816480, 825696},
        {3, 16, 279744, 281792}, {3, 24, 629424, 635568},
    };
    for (const auto& c : cases) {
        const auto& p = ProfileByIndex(c.profile);
        EXPECT_EQ(DoubleByteLengthOf(p, c.cell), c.doubleByte) << p.Name << " " << c.cell;
        EXPECT_EQ(ImageLengthOf(p, c.cell), c.total) << p.Name << " " << c.cell;
    }
}

TEST(CharsetProfiles, GlyphCounts) {
    const int doubleByte[] = {13659, 8178, 11340, 8742};
    const int singleByte[] = {128, 128, 192, 128};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(DoubleByteGlyphCount(ProfileByIndex(i)), doubleByte[i]);
        EXPECT_EQ(SingleByteGlyphCount(ProfileByIndex(i)), singleByte[i]);
    }
    EXPECT_EQ(TrailsPerLead(ProfileByIndex(0).Passes()[0]), 157);
}

TEST(CharsetProfiles, HeaderNamesByLetterAreCaseSensitiveAndUnterminated) {
    EXPECT_EQ(*HeaderNameByLetter('C'), "\xC1\x63\xC5\xE9\xA4\xA4\xA4\xE5");
    EXPECT_EQ(HeaderNameByLetter('c')->size(), 8u);
    EXPECT_EQ(*HeaderNameByLetter('f'), "\x93\xFA\x96\x7B\x8C\xEA");
    EXPECT_EQ(*HeaderNameByLetter('F'), "Korean");
    EXPECT_FALSE(HeaderNameByLetter('x'));
    EXPECT_FALSE(HeaderNameByLetter('\0'));
}

TEST(CharsetProfiles, FontAcceptance) {
    EXPECT_FALSE(AcceptsCharset(ProfileByIndex(1), CHINESEBIG5_CHARSET));
    EXPECT_TRUE(AcceptsCharset(ProfileByIndex(3), HANGEUL_CHARSET));
    EXPECT_TRUE(AcceptsCharset(ProfileByIndex(3), JOHAB_CHARSET));
    EXPECT_TRUE(AcceptsCharset(ProfileByIndex(2), SHIFTJIS_CHARSET));
    EXPECT_FALSE(AcceptsCharset(ProfileByIndex(2), ANSI_CHARSET));
    EXPECT_THROW(ProfileByIndex(4), std::out_of_range);
}

TEST(CharsetProfiles, CellSizeIsTheDecimalPrefix) {
    for (const auto& p : Profiles) {
        EXPECT_EQ(CellSizeOf(p.SizeList[0]), 16);
        EXPECT_EQ(CellSizeOf(p.SizeList[1]), 24);
    }
    EXPECT_EQ(CellSizeOf("  +24x"), 24);
    EXPECT_EQ(CellSizeOf("x24"), 0);
    EXPECT_EQ(CellSizeOf(""), 0);
}

TEST(CharsetProfiles, MismatchTextCarriesTheFaceName) {
    EXPECT_EQ(FormatMismatch(ProfileByIndex(2), "AR PL UMing TW"),
              "The character set of the font [AR PL UMing TW] is not the Japanese shift-jis");
}

}  // namespace
}  // namespace tavelin
