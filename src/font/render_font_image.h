#pragma once
// The whole font image of a profile: its double-byte passes in order, then its single-byte
// pass, drawn on every core into one preallocated image, byte for byte what the operations
// drawn one after another give.
#include <cstdint>

#include "font/chosen_font.h"
#include "profiles/charset_profiles.h"
#include "profiles/font_image.h"
#include "profiles/gauge.h"

namespace tavelin {

struct RenderResult {
    FontImage image;
    std::int32_t DoubleByteLength = 0;
    int missingGlyphs = 0;  // codes with no character, or characters the face lacks
};

// The gauge is driven from the calling thread alone, step by step as the operations step it.
// Throws FontError for a face that cannot be found or read, or whose character set the profile
// does not accept. `threads` 0 uses every core.
RenderResult RenderFontImage(const CharsetProfile& profile, int cellSize, const ChosenFont& font,
                             Gauge& gauge, int threads = 0);

}  // namespace tavelin
