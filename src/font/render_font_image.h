#pragma once
// The whole font image of a profile: its double-byte passes in order, then its single-byte
// pass, drawn on every core into one preallocated image, byte for byte what the operations
// drawn one after another give.
#include <cstdint>
#include <vector>

#include "font/cell_font.h"
#include "font/chosen_font.h"
#include "profiles/charset_profiles.h"
#include "profiles/font_image.h"
#include "profiles/gauge.h"

namespace tavelin {

// What drawing one glyph did, for a fit report.
struct GlyphDrawn {
    bool drawn = false;  // the face drew the character (its glyph may still be blank)
    bool inked = false;  // a dot of it is in the cell
    InkLoss lost;        // ink cut off at the cell's edges
};

struct RenderResult {
    FontImage image;
    std::int32_t DoubleByteLength = 0;
    int missingGlyphs = 0;           // codes with no character, or characters the face lacks
    std::vector<GlyphDrawn> glyphs;  // one per glyph in image order, with GlyphNotes::Keep
};

enum class GlyphNotes { Skip, Keep };

// The gauge is driven from the calling thread alone, step by step as the operations step it.
// Throws FontError for a face that cannot be found or read, or whose character set the profile
// does not accept. `threads` 0 uses every core.
// A gauge that throws stops the drawing; the exception comes out.
RenderResult RenderFontImage(const CharsetProfile& profile, int cellSize, const ChosenFont& font,
                             Gauge& gauge, int threads = 0, GlyphNotes notes = GlyphNotes::Skip);

}  // namespace tavelin
