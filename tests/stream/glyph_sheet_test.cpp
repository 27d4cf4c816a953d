/*
 * Renders a glyph sheet with WriteGlyphSheet and reads the PNG back through libpng's simplified
 * API. The tests check the pixels where one set dot must appear, the reported sheet size, size
 * bounds for the largest profile, and the errors for a short image or an unwritable path.
 */
#include "stream/glyph_sheet.h"
#include "profiles/image_layout.h"
#include "temp_dir.h"

#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>

#include "profiles/charset_profiles.h"

namespace tavelin {
namespace {

// Decoded pixels in row-major RGB order, 3 bytes each; a pixel counts as dark only when all three
// channels are below 64.
struct Png {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;
    bool Dark(int x, int y) const {
        auto at = static_cast<std::size_t>((y * width + x) * 3);
        return rgb[at] < 64 && rgb[at + 1] < 64 && rgb[at + 2] < 64;
    }
};

// The format is set to RGB after the header is read, so PNG_IMAGE_SIZE is width * height * 3; read
// failures are recorded with EXPECT rather than thrown.
Png ReadPng(const std::string& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    EXPECT_TRUE(png_image_begin_read_from_file(&image, path.c_str())) << image.message;
    image.format = PNG_FORMAT_RGB;
    Png png{static_cast<int>(image.width), static_cast<int>(image.height), {}};
    png.rgb.resize(PNG_IMAGE_SIZE(image));
    EXPECT_TRUE(png_image_finish_read(&image, nullptr, png.rgb.data(), 0, nullptr));
    return png;
}

// One dot set in a known glyph must come out as a dark square where the layout puts it.
TEST(GlyphSheet, DrawsEachDotWhereTheLayoutPutsIt) {
    const auto& gb = ProfileByIndex(1);
    std::vector<std::uint8_t> image(static_cast<std::size_t>(ImageLayoutOf(gb, 16).ImageLength), 0);
    // GB lead B0 (row 15 of the sheet), trail A3 (column 2): its top-left dot.
    std::size_t glyph = (0xB0 - 0xA1) * 94 + (0xA3 - 0xA1);
    image[glyph * 32] = 0x80;
    testing::TempDir dir;
    const auto path = (dir / "sheet.png").string();
    WriteGlyphSheet(path, image, gb, 16, {.scale = 3});
    auto png = ReadPng(path);
    auto size = GlyphSheetSizeOf(gb, 16, {.scale = 3});
    EXPECT_EQ(png.width, size.width);
    EXPECT_EQ(png.height, size.height);

    // At scale 3 the label column is 60 pixels wide. Each cell step is 16 * 3 + 1 = 49 pixels, a
    // 48-pixel glyph plus a one-pixel rule, so the dot lands at x = 60 + 2 * 49 + 1 = 159 and y =
    // 15 * 49 + 1 = 736.
    int labelWidth = 2 * 3 * 10, pitch = 16 * 3 + 1;
    int x = labelWidth + 2 * pitch + 1, y = 15 * pitch + 1;
    for (int dy = 0; dy < 3; ++dy)
        for (int dx = 0; dx < 3; ++dx) EXPECT_TRUE(png.Dark(x + dx, y + dy));
    // The dot is exactly 3 by 3 pixels: the pixel to its right and the one below it stay light.
    EXPECT_FALSE(png.Dark(x + 3, y));
    EXPECT_FALSE(png.Dark(x, y + 3));
    // Counting starts at the label column's edge, so labels are left out and exactly the 9 dot
    // pixels may be dark.
    int dark = 0;
    for (int yy = 0; yy < png.height; ++yy)
        for (int xx = labelWidth; xx < png.width; ++xx) dark += png.Dark(xx, yy);
    EXPECT_EQ(dark, 9);  // ink only there; rules and labels are not black
}

// Even the Big5 sheet at 24-dot cells, drawn with default options, must stay under 8000 by 5000
// pixels.
TEST(GlyphSheet, AWholeBig5SheetStaysASaneSize) {
    auto size = GlyphSheetSizeOf(ProfileByIndex(0), 24);
    EXPECT_LT(size.width, 8000);
    EXPECT_LT(size.height, 5000);
}

TEST(GlyphSheet, RefusesAShortImageAndNamesAFileItCannotWrite) {
    const auto& big5 = ProfileByIndex(0);
    std::vector<std::uint8_t> image(static_cast<std::size_t>(ImageLayoutOf(big5, 16).ImageLength),
                                    0);
    testing::TempDir dir;
    // 1000 bytes is far short of the layout's image length, so WriteGlyphSheet throws
    // std::invalid_argument.
    EXPECT_THROW(WriteGlyphSheet((dir / "x.png").string(), std::span(image).first(1000), big5, 16),
                 std::invalid_argument);
    try {
        // A path that cannot be written gives a std::runtime_error whose message contains the
        // path.
        WriteGlyphSheet("/no/such/dir/sheet.png", image, big5, 16);
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("/no/such/dir/sheet.png"), std::string::npos);
    }
}

}  // namespace
}  // namespace tavelin
