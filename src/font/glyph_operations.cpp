/*
 * Draws a range of codes into a GlyphCell one code at a time and appends each cell's rows to a
 * FontImage, counting the codes the cell reports missing. The public operations check their ranges
 * and pick a loop kind. DoubleByteRun walks leads, then trails, and steps the gauge once per lead.
 * SingleByteRun steps it once per drawn code. Before any drawing, the cell gets its size, the
 * chosen font's face, style and colour, and a selected font. The gauge helpers and DrawGlyphRows
 * are shared with the threaded renderer, so both give the same progress and bytes.
 */
#include "font/glyph_operations.h"

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "profiles/glyph_order.h"
#include "profiles/image_layout.h"

namespace tavelin {

// The maximum counts leads, not glyphs. Visibility is only ever switched on here, so a gauge that
// is hidden stays hidden for a run that is not Big5.
void BeginDoubleByteGauge(Gauge& gauge, int leads, bool show) {
    gauge.SetMaxValue(leads);
    gauge.SetMinValue(0);
    gauge.SetProgress(0);
    if (show) gauge.SetVisible(true);
}

void BeginSingleByteGauge(Gauge& gauge, int glyphs) {
    gauge.SetVisible(true);
    gauge.SetMaxValue(glyphs);
    gauge.SetMinValue(0);
    gauge.SetProgress(0);
}

TextResult DrawGlyphRows(GlyphCell& cell, const std::string& bytes, std::uint8_t* out) {
    ClearGlyphCell(cell);
    TextResult result = CellTextOut(cell, bytes);
    // Rows are packed one bit per pixel and Width/8 bytes are copied from each. For example, a
    // cell 24 pixels wide gives 3 bytes a row, so `out` must hold 3*Height bytes.
    auto rowBytes = static_cast<std::size_t>(cell.Width() / 8);
    for (int k = 0; k < cell.Height(); ++k)
        std::memcpy(out + static_cast<std::size_t>(k) * rowBytes, cell.Row(k).data(), rowBytes);
    return result;
}

namespace {

void CheckRange(std::uint8_t leadFirst, std::uint8_t trailFirst, std::uint8_t leadLast,
                std::uint8_t trailLast) {
    // The lead and trail ranges are checked separately, so a first byte equal to the last gives
    // one lead or one trail, while 0x81..0x80 throws.
    if (leadFirst > leadLast || trailFirst > trailLast)
        throw std::invalid_argument("a code range runs from its first byte up to its last");
}

// The face, style and colour of the chosen font become the cell's.
void TakeChosenFont(GlyphCell& cell, const ChosenFont& font) {
    cell.faceName = font.face;
    cell.style = font.style;
    cell.color = font.color;
}

GlyphTally DoubleByteRun(GlyphLoop loop, FontImage& image, int leadFirst, int trailFirst,
                         int leadLast, int trailLast, const CellLayout& at, const ChosenFont& font,
                         Gauge& gauge) {
    const int cellSize = at.CellSize;
    GlyphCell cell;
    SetGlyphCellSize(cell, at.FullWidth, cellSize);
    TakeChosenFont(cell, font);
    SelectCellFontCharset(cell, cellSize, font);
    // One gauge step per lead, so leads 0xA4 to 0xC6 give 35 steps. The gauge is shown only for
    // the Big5 loop.
    BeginDoubleByteGauge(gauge, leadLast - leadFirst + 1, loop == GlyphLoop::AddBig5Glyphs);

    GlyphTally tally;
    std::vector<std::uint8_t> rows(static_cast<std::size_t>(at.FullGlyphBytes));
    for (int lead = leadFirst; lead <= leadLast; ++lead) {
        for (int trail = trailFirst; trail <= trailLast; ++trail) {
            // Trails that the loop skips take no room in the image.
            if (!LoopDrawsTrail(loop, trail)) continue;
            // A missing glyph is still appended, so every drawn code keeps its place in the image.
            // The one buffer is reused for every code.
            if (IsMissing(DrawGlyphRows(cell, DoubleByteString(lead, trail), rows.data())))
                ++tally.missing;
            image.Append(rows);
        }
        gauge.AddProgress(1);
    }
    return tally;
}

GlyphTally SingleByteRun(SingleByteLoop loop, FontImage& image, int cellSize,
                         const ChosenFont& font, Gauge& gauge) {
    const CellLayout at = CellLayoutOf(cellSize);
    GlyphCell cell;
    SetGlyphCellSize(cell, at.HalfWidth, cellSize);
    TakeChosenFont(cell, font);
    SelectCellFont(cell, cellSize);  // the double-byte height, not the half width
    BeginSingleByteGauge(gauge, SingleByteGlyphCount(loop));

    GlyphTally tally;
    std::vector<std::uint8_t> rows(static_cast<std::size_t>(at.HalfGlyphBytes));
    // Codes run from 0 through the loop's last code. Codes the loop leaves out neither take room
    // nor step the gauge.
    for (int code = 0; code <= LastSingleByteCode(loop); ++code) {
        if (!LoopDrawsCode(loop, code)) continue;
        if (IsMissing(DrawGlyphRows(cell, SingleByteString(code), rows.data()))) ++tally.missing;
        image.Append(rows);
        gauge.AddProgress(1);
    }
    return tally;
}

}  // namespace

GlyphTally AddBig5Glyphs(FontImage& image, std::uint8_t leadFirst, std::uint8_t trailFirst,
                         std::uint8_t leadLast, std::uint8_t trailLast, int cellSize,
                         const ChosenFont& font, Gauge& gauge) {
    const CellLayout at = CellLayoutOf(cellSize);
    // The range is checked before the gauge or the image is touched, so a bad range leaves both as
    // they were.
    CheckRange(leadFirst, trailFirst, leadLast, trailLast);
    return DoubleByteRun(GlyphLoop::AddBig5Glyphs, image, leadFirst, trailFirst, leadLast,
                         trailLast, at, font, gauge);
}

GlyphTally AddDoubleByteGlyphs(FontImage& image, std::uint8_t leadFirst, std::uint8_t trailFirst,
                               std::uint8_t leadLast, std::uint8_t trailLast, int cellSize,
                               const ChosenFont& font, Gauge& gauge) {
    const CellLayout at = CellLayoutOf(cellSize);
    CheckRange(leadFirst, trailFirst, leadLast, trailLast);
    return DoubleByteRun(GlyphLoop::AddDoubleByteGlyphs, image, leadFirst, trailFirst, leadLast,
                         trailLast, at, font, gauge);
}

// ASCII and kana differ only in the loop kind, which chooses the codes drawn and the gauge's size.
GlyphTally AddAsciiGlyphs(FontImage& image, int cellSize, const ChosenFont& font, Gauge& gauge) {
    return SingleByteRun(SingleByteLoop::AddAsciiGlyphs, image, cellSize, font, gauge);
}

GlyphTally AddKanaGlyphs(FontImage& image, int cellSize, const ChosenFont& font, Gauge& gauge) {
    return SingleByteRun(SingleByteLoop::AddKanaGlyphs, image, cellSize, font, gauge);
}

}  // namespace tavelin
