#pragma once
// Pictures for people to look at, written as PNG with a palette of up to four colours: the
// glyph sheets and the text previews.
#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace tavelin {

struct PaletteColour {
    std::uint8_t red, green, blue;
};

// Paints row y of the picture: one palette index per pixel, `width` of them.
using PaintPngRow = std::function<void(int y, std::uint8_t* row)>;

// Throws std::runtime_error "cannot write the <what> <path>: <reason>" and leaves no file when
// it cannot be written.
void WritePalettePng(const std::string& path, std::string_view what, int width, int height,
                     std::span<const PaletteColour> palette, const PaintPngRow& paintRow);

}  // namespace tavelin
