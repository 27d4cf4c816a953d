#pragma once
// The glyph cell: a small 1-bit raster with the font it draws with, and the routines that size
// it, clear it and make its font. Ink is held as 1 bits, rows MSB-first, exactly as the image
// stores them.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "font/cell_font.h"
#include "font/chosen_font.h"

namespace tavelin {

class GlyphCell {
  public:
    GlyphCell();
    ~GlyphCell();
    GlyphCell(const GlyphCell&) = delete;
    GlyphCell& operator=(const GlyphCell&) = delete;

    int Width() const { return width_; }
    int Height() const { return height_; }
    int RowBytes() const { return rowBytes_; }

    void Resize(int width, int height);
    void Fill();  // every pixel background
    bool Ink(int x, int y) const;
    // Outside the raster nothing happens: ink is cut off at the edges.
    void SetInk(int x, int y);
    // Ink over columns [x0, x1) of rows [y0, y1), cut off at the edges.
    void FillRect(int x0, int y0, int x1, int y1);
    // Row k, top row 0, leftmost pixel in the most significant bit.
    std::span<const std::uint8_t> Row(int k) const;

    // The canvas font: face and style the next cell font is made from, and the font itself.
    std::string faceName;
    FontStyle style;
    std::uint32_t color = 0;
    std::unique_ptr<CellFont> font;

  private:
    int width_ = 0, height_ = 0, rowBytes_ = 0;
    std::vector<std::uint8_t> bits_;
};

void ClearGlyphCell(GlyphCell& cell);
void SetGlyphCellSize(GlyphCell& cell, int width, int height);
// A new cell font of the given height from the cell's face and style, in the default
// character set. Throws FontError when the face cannot be used.
void SelectCellFont(GlyphCell& cell, int height);
// The same in the character set of the chosen font.
void SelectCellFontCharset(GlyphCell& cell, int height, const ChosenFont& font);
// As the two above with the face already found (render threads share one lookup).
void SelectCellFontFrom(GlyphCell& cell, int height, std::uint8_t charset, const FontFile& file);

enum class TextResult {
    Drawn,
    Empty,        // an empty string, or a control code the face draws nothing for
    NoCharacter,  // the character set assigns no character to the code
    NoGlyph,      // the face has no glyph for the character
};

// Draws a string of one or two bytes at (0, 0) in the cell font; what the code cannot show
// leaves the cell as it is.
TextResult CellTextOut(GlyphCell& cell, std::string_view bytes);

inline bool IsMissing(TextResult r) {
    return r == TextResult::NoCharacter || r == TextResult::NoGlyph;
}

}  // namespace tavelin
