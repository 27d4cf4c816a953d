#pragma once
// The four operations that draw a range of codes into the glyph cell one at a time and append
// each cell's rows to the image. Every operation takes face and style from the chosen font.
#include <cstdint>

#include "font/Unit2.h"
#include "font/chosen_font.h"
#include "profiles/font_image.h"
#include "profiles/gauge.h"

namespace tavelin {

// What a run of glyphs could not show: codes with no character, characters the face lacks.
struct GlyphTally {
    int missing = 0;
};

GlyphTally AddBig5Glyphs(FontImage& image, std::uint8_t leadFirst, std::uint8_t trailFirst,
                         std::uint8_t leadLast, std::uint8_t trailLast, int cellSize,
                         const ChosenFont& font, Gauge& gauge);
GlyphTally AddDoubleByteGlyphs(FontImage& image, std::uint8_t leadFirst, std::uint8_t trailFirst,
                               std::uint8_t leadLast, std::uint8_t trailLast, int cellSize,
                               const ChosenFont& font, Gauge& gauge);
GlyphTally AddAsciiGlyphs(FontImage& image, int cellSize, const ChosenFont& font, Gauge& gauge);
GlyphTally AddKanaGlyphs(FontImage& image, int cellSize, const ChosenFont& font, Gauge& gauge);

// Shared with the threaded renderer, so both draw and report alike.
void BeginDoubleByteGauge(Gauge& gauge, int leads, bool show);
void BeginSingleByteGauge(Gauge& gauge, int glyphs);
// Clear, draw, and copy the first B bytes of each row to `out`.
TextResult DrawGlyphRows(GlyphCell& cell, const std::string& bytes, std::uint8_t* out);

}  // namespace tavelin
