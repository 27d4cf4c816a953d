#pragma once
// A line of text as the printer prints it: glyphs taken from a font image, side by side, each
// as wide as the image holds it, one row of them per line of text. Black on white; a
// character the font has no glyph for shows as an empty grey frame.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tavelin {

struct PictureGlyph {
    std::optional<std::size_t> offset;  // in the image; none for an empty frame
    int width;                          // dots, a multiple of 8
};
using PictureLine = std::vector<PictureGlyph>;

struct TextPictureOptions {
    int scale = 4;    // pixels per dot, each way
    int margin = -1;  // pixels around the text; -1 for two dots' worth
};

struct TextPictureSize {
    int width = 0, height = 0;
};

TextPictureSize TextPictureSizeOf(std::span<const PictureLine> lines, int cellSize,
                                  const TextPictureOptions& options = {});

// Throws std::invalid_argument for a glyph beyond the image or a picture with nothing in it,
// std::runtime_error naming the file when it cannot be written.
void WriteTextPicture(const std::string& path, std::span<const std::uint8_t> image, int cellSize,
                      std::span<const PictureLine> lines, const TextPictureOptions& options = {});

}  // namespace tavelin
