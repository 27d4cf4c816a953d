#pragma once
// Where the glyphs lie in the font image of a profile at a cell size, and how long it is: the
// one place this arithmetic is written. Double-byte glyphs come first, pass after pass, N x N
// dots each; the single-byte glyphs follow, N - 8 dots wide and N high. Rows are whole bytes.
#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "profiles/charset_profiles.h"

namespace tavelin {

// The cell sizes the printer takes, in the order the size lists offer them.
inline constexpr std::array<int, 2> kCellSizes = {16, 24};
constexpr bool IsCellSize(std::int64_t n) {
    for (int size : kCellSizes)
        if (n == size) return true;
    return false;
}

// The printer's font slots.
inline constexpr int kFirstFontId = 1;
inline constexpr int kLastFontId = 8;
constexpr bool IsFontId(std::int64_t id) {
    return id >= kFirstFontId && id <= kLastFontId;
}

// What follows from the cell size alone.
struct CellLayout {
    int CellSize = 0;        // N; also the height of every glyph
    int FullWidth = 0;       // N: a double-byte glyph
    int HalfWidth = 0;       // N - 8: a single-byte glyph
    int FullGlyphBytes = 0;  // N * N / 8
    int HalfGlyphBytes = 0;  // (N - 8) * N / 8
};

// One double-byte pass of a profile within the image.
struct PassLayout {
    int Leads = 0;
    int TrailsPerLead = 0;  // glyphs drawn for each lead
    int Glyphs = 0;
    std::int64_t LeadBytes = 0;  // the image bytes of one lead's glyphs
    std::int64_t Offset = 0;     // where the pass's first glyph starts
};

struct ImageLayout : CellLayout {
    std::array<PassLayout, 2> PassStore{};
    int PassCount = 0;
    int DoubleByteGlyphs = 0;
    int SingleByteGlyphs = 0;
    std::int64_t DoubleByteLength = 0;  // also where the single-byte glyphs start
    std::int64_t ImageLength = 0;

    std::span<const PassLayout> Passes() const {
        return {PassStore.data(), static_cast<std::size_t>(PassCount)};
    }
    int Glyphs() const { return DoubleByteGlyphs + SingleByteGlyphs; }
};

// Both throw std::invalid_argument for a cell size the printer does not take.
CellLayout CellLayoutOf(int cellSize);
ImageLayout ImageLayoutOf(const CharsetProfile& profile, int cellSize);

// The window's size-list item, "24x24 (Size: 991,232 bytes)". Its byte count is the profile's
// display figure, not the image length.
std::string SizeListText(const CharsetProfile& profile, int cellSize);

}  // namespace tavelin
