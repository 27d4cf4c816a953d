/*
 * Tests the character set profile lookups: header names found by a single letter, which charset
 * constants each profile accepts, the cell size read from the leading digits of a size-list text,
 * and the wording of the font mismatch message.
 */
#include "profiles/charset_profiles.h"

#include <gtest/gtest.h>

namespace tavelin {
namespace {

// Upper and lower case letters name different entries, so 'F' and 'f' return different names; the
// size check on 'c' pins the exact length of that name.
TEST(CharsetProfiles, HeaderNamesByLetterAreCaseSensitiveAndUnterminated) {
    EXPECT_EQ(*HeaderNameByLetter('C'), "\xC1\x63\xC5\xE9\xA4\xA4\xA4\xE5");
    EXPECT_EQ(HeaderNameByLetter('c')->size(), 8u);
    EXPECT_EQ(*HeaderNameByLetter('f'), "\x93\xFA\x96\x7B\x8C\xEA");
    EXPECT_EQ(*HeaderNameByLetter('F'), "Korean");
    // A letter with no entry, including the zero character, gives an empty result rather than a
    // name.
    EXPECT_FALSE(HeaderNameByLetter('x'));
    EXPECT_FALSE(HeaderNameByLetter('\0'));
}

TEST(CharsetProfiles, FontAcceptance) {
    EXPECT_FALSE(AcceptsCharset(ProfileByIndex(1), CHINESEBIG5_CHARSET));
    EXPECT_TRUE(AcceptsCharset(ProfileByIndex(3), HANGEUL_CHARSET));
    EXPECT_TRUE(AcceptsCharset(ProfileByIndex(3), JOHAB_CHARSET));
    EXPECT_TRUE(AcceptsCharset(ProfileByIndex(2), SHIFTJIS_CHARSET));
    EXPECT_FALSE(AcceptsCharset(ProfileByIndex(2), ANSI_CHARSET));
    // Profiles run from index 0 to 3, so index 4 throws std::out_of_range.
    EXPECT_THROW(ProfileByIndex(4), std::out_of_range);
}

TEST(CharsetProfiles, CellSizeIsTheDecimalPrefix) {
    EXPECT_EQ(CellSizeOf("16x16 (Size: 440,320 bytes)"), 16);
    // Leading spaces and a plus sign are skipped before the digits; "x24" and "" have no leading
    // digits and give 0.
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
