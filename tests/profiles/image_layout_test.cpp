/*
 * Checks the image layout arithmetic for the four profiles at 16 and 24 dot cells. It covers total
 * and double-byte lengths, glyph counts per pass, and where the passes lie in the image. It also
 * covers cell widths, glyph byte counts, the refusal of any other cell size, and the exact
 * size-list texts.
 */
#include "profiles/image_layout.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace tavelin {
namespace {

// One expected row: a profile index, a cell size, and the double-byte and total image lengths that
// layout must produce.
struct LengthCase {
    int profile;
    int cell;
    std::int64_t doubleByte;
    std::int64_t total;
};

// Image lengths follow from the passes alone; these are the printer's figures.
TEST(ImageLayout, LengthsForEveryProfileAndSize) {
    // Total minus double-byte is the single-byte part. For profile 0 at 16 that is 439136 - 437088
    // = 2048 = 128 glyphs of 16 bytes. For profile 0 at 24 the double-byte length is (5966 + 7693)
    // glyphs of 72 bytes = 983448.
    const LengthCase cases[] = {
        {0, 16, 437088, 439136}, {0, 24, 983448, 989592}, {1, 16, 261696, 263744},
        {1, 24, 588816, 594960}, {2, 16, 362880, 365952}, {2, 24, 816480, 825696},
        {3, 16, 279744, 281792}, {3, 24, 629424, 635568},
    };
    for (const auto& c : cases) {
        const auto& p = ProfileByIndex(c.profile);
        const ImageLayout layout = ImageLayoutOf(p, c.cell);
        EXPECT_EQ(layout.DoubleByteLength, c.doubleByte) << p.Name << " " << c.cell;
        EXPECT_EQ(layout.ImageLength, c.total) << p.Name << " " << c.cell;
    }
}

TEST(ImageLayout, GlyphCountsPerPass) {
    struct Case {
        int profile;
        std::vector<int> passGlyphs;
        int singleByte;
    };
    // Each case lists the glyph count of every pass and the single-byte glyph count; profile 2 has
    // 192 single-byte glyphs, the others 128.
    const Case cases[] = {
        {0, {5966, 7693}, 128},
        {1, {8178}, 128},
        {2, {5859, 5481}, 192},
        {3, {8742}, 128},
    };
    for (const auto& c : cases) {
        const ImageLayout layout = ImageLayoutOf(ProfileByIndex(c.profile), 24);
        std::vector<int> glyphs;
        for (const auto& pass : layout.Passes()) glyphs.push_back(pass.Glyphs);
        EXPECT_EQ(glyphs, c.passGlyphs) << c.profile;
        EXPECT_EQ(layout.SingleByteGlyphs, c.singleByte) << c.profile;
    }
    // Big5's first pass has 157 trail glyphs for each lead at either cell size.
    EXPECT_EQ(ImageLayoutOf(ProfileByIndex(0), 16).Passes()[0].TrailsPerLead, 157);
}

// Big5's second pass starts after 38 leads of 157 glyphs: C7 and C8 hold nothing.
TEST(ImageLayout, PassesFollowEachOtherInTheImage) {
    const ImageLayout big5 = ImageLayoutOf(ProfileByIndex(0), 24);
    // 38 leads of 157 glyphs is 5966, the first pass's glyph count, so the second pass starts 5966
    // * 72 bytes in.
    EXPECT_EQ(big5.Passes()[0].Offset, 0);
    EXPECT_EQ(big5.Passes()[1].Offset, 38 * 157 * 72);
    EXPECT_EQ(big5.Passes()[1].LeadBytes, 157 * 72);
}

TEST(ImageLayout, CellWidthsAndGlyphBytes) {
    // Glyph bytes are width times height over 8. At 16 the half width is 8, giving 8 * 16 / 8 =
    // 16. At 24 the half width is 16, not 12, giving 48, and the full width gives 24 * 24 / 8 =
    // 72.
    const CellLayout at16 = CellLayoutOf(16), at24 = CellLayoutOf(24);
    EXPECT_EQ(at16.HalfWidth, 8);
    EXPECT_EQ(at16.HalfGlyphBytes, 16);
    EXPECT_EQ(at24.FullWidth, 24);
    EXPECT_EQ(at24.HalfWidth, 16);
    EXPECT_EQ(at24.FullGlyphBytes, 72);
    EXPECT_EQ(at24.HalfGlyphBytes, 48);
}

TEST(ImageLayout, RefusesCellSizesThePrinterDoesNotTake) {
    // Only 16 and 24 are accepted, and each of the three entry points throws std::invalid_argument
    // for anything else.
    for (int n : {0, 8, 12, 20, 32}) {
        EXPECT_THROW(CellLayoutOf(n), std::invalid_argument) << n;
        EXPECT_THROW(ImageLayoutOf(ProfileByIndex(0), n), std::invalid_argument) << n;
        EXPECT_THROW(SizeListText(ProfileByIndex(0), n), std::invalid_argument) << n;
    }
}

// The window shows these texts exactly; their byte counts are not the image lengths.
TEST(ImageLayout, SizeListTexts) {
    // For profile 0 at 16 the text says 440,320 while ImageLength is 439136, so these strings
    // cannot be built from the layout lengths.
    const char* texts[4][2] = {
        {"16x16 (Size: 440,320 bytes)", "24x24 (Size: 991,232 bytes)"},
        {"16x16 (Size: 264,192 bytes)", "24x24 (Size: 595,968 bytes)"},
        {"16x16 (Size: 366,592 bytes)", "24x24 (Size: 823,296 bytes)"},
        {"16x16 (Size: 282,624 bytes)", "24x24 (Size: 636,928 bytes)"},
    };
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(SizeListText(ProfileByIndex(i), 16), texts[i][0]);
        EXPECT_EQ(SizeListText(ProfileByIndex(i), 24), texts[i][1]);
        // CellSizeOf reads 24 back from each 24-dot text.
        EXPECT_EQ(CellSizeOf(SizeListText(ProfileByIndex(i), 24)), 24);
    }
}

}  // namespace
}  // namespace tavelin
