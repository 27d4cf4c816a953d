#pragma once
// A PNG sheet of the glyphs in a font image, for people to look at: one row per lead of each
// double-byte pass (trails left to right), then the single-byte glyphs 32 to a row, each row
// labelled with its first byte in hex, every dot scaled up and the cells ruled apart.
// It reads only the image bytes, so any image of a profile can be shown.
#include <cstdint>
#include <span>
#include <string>

#include "profiles/charset_profiles.h"

namespace tavelin {

struct GlyphSheetOptions {
    int scale = 2;  // screen pixels per dot
};

struct GlyphSheetSize {
    int width = 0, height = 0;
};

GlyphSheetSize GlyphSheetSizeOf(const CharsetProfile& profile, int cellSize,
                                const GlyphSheetOptions& options = {});

// Throws std::invalid_argument when the image is shorter than the profile's image at this
// size, std::runtime_error naming the file when it cannot be written.
void WriteGlyphSheet(const std::string& path, std::span<const std::uint8_t> image,
                     const CharsetProfile& profile, int cellSize,
                     const GlyphSheetOptions& options = {});

}  // namespace tavelin
