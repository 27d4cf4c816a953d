/*
 * Implements the glyph cell raster and the helpers that prepare it. Resize lays out rows of whole
 * bytes, and Ink and SetInk find a pixel by its row offset plus the bit 7 - x%8; FillRect clips
 * the rectangle and then calls SetInk. The free functions wrap Fill and Resize, and each Select
 * function replaces the cell's font with a new CellFont built from faceName and style. CellTextOut
 * needs one of the Select functions to have run first; it decodes the bytes through that font's
 * CodePage and asks the font to draw.
 */
#include "font/Unit2.h"

#include <algorithm>
#include <stdexcept>

#include "profiles/charset_profiles.h"

namespace tavelin {

GlyphCell::GlyphCell() = default;
GlyphCell::~GlyphCell() = default;

void GlyphCell::Resize(int width, int height) {
    if (width < 0 || height < 0) throw std::invalid_argument("a glyph cell cannot be negative");
    width_ = width;
    height_ = height;
    // Rows are padded to whole bytes: a width of 12 gives 2 bytes per row, and the last 4 bits of
    // each row are unused.
    rowBytes_ = (width + 7) / 8;
    // assign zeroes every byte, so a resize also clears any ink drawn before it.
    bits_.assign(static_cast<std::size_t>(rowBytes_) * static_cast<std::size_t>(height), 0);
}

void GlyphCell::Fill() {
    std::fill(bits_.begin(), bits_.end(), std::uint8_t{0});
}

bool GlyphCell::Ink(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return false;
    // Example: x = 10 reads byte y*rowBytes_ + 1 and shifts it right by 7 - 2 = 5, which picks the
    // third bit from the top.
    return (bits_[static_cast<std::size_t>(y * rowBytes_ + x / 8)] >> (7 - x % 8)) & 1;
}

void GlyphCell::SetInk(int x, int y) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    bits_[static_cast<std::size_t>(y * rowBytes_ + x / 8)] |=
        static_cast<std::uint8_t>(0x80u >> (x % 8));
}

void GlyphCell::FillRect(int x0, int y0, int x1, int y1) {
    // The bounds are clamped before the loops, so only pixels inside the raster are visited.
    for (int y = std::max(y0, 0); y < std::min(y1, height_); ++y)
        for (int x = std::max(x0, 0); x < std::min(x1, width_); ++x) SetInk(x, y);
}

std::span<const std::uint8_t> GlyphCell::Row(int k) const {
    return std::span<const std::uint8_t>(bits_).subspan(static_cast<std::size_t>(k * rowBytes_),
                                                        static_cast<std::size_t>(rowBytes_));
}

void ClearGlyphCell(GlyphCell& cell) {
    cell.Fill();
}

void SetGlyphCellSize(GlyphCell& cell, int width, int height) {
    cell.Resize(width, height);
}

void SelectCellFont(GlyphCell& cell, int height) {
    cell.font =
        std::make_unique<CellFont>(CellLogFont(height, cell.faceName, cell.style, DEFAULT_CHARSET));
}

void SelectCellFontCharset(GlyphCell& cell, int height, const ChosenFont& font) {
    cell.font =
        std::make_unique<CellFont>(CellLogFont(height, cell.faceName, cell.style, font.charset));
}

void SelectCellFontFrom(GlyphCell& cell, int height, std::uint8_t charset, const FontFile& file) {
    cell.font =
        std::make_unique<CellFont>(CellLogFont(height, cell.faceName, cell.style, charset), file);
}

TextResult CellTextOut(GlyphCell& cell, std::string_view bytes) {
    if (bytes.empty()) return TextResult::Empty;
    if (!cell.font) throw std::logic_error("text drawn into a glyph cell before its font was made");
    auto ch = cell.font->Codes().Decode(bytes);
    if (!ch) return TextResult::NoCharacter;
    if (cell.font->Draw(*ch, cell)) return TextResult::Drawn;
    // A decoded control code (below 0x20, or DEL) that the font cannot draw counts as Empty rather
    // than NoGlyph, so IsMissing does not report it.
    bool control = *ch < 0x20 || *ch == 0x7F;
    return control ? TextResult::Empty : TextResult::NoGlyph;
}

}  // namespace tavelin
