#pragma once
// What the rendering tests share: real installed fonts, a gauge that records what it was told,
// and single glyphs drawn through the cell routines.
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "font/Unit2.h"
#include "font/chosen_font.h"
#include "profiles/gauge.h"

namespace tavelin::test {

inline constexpr const char* kUnifont = "Unifont";         // fonts-unifont: all four sets
inline constexpr const char* kUMingTW = "AR PL UMing TW";  // fonts-arphic-uming
inline constexpr const char* kIPAMincho = "IPAMincho";     // fonts-ipafont-mincho

inline ChosenFont Font(const char* face, std::uint8_t charset, FontStyle style = {}) {
    return ChosenFont{face, style, charset, 0};
}

class RecordingGauge : public Gauge {
  public:
    // min, max, progress, visible after each change
    std::vector<std::tuple<int, int, int, bool>> log;

  protected:
    void Changed() override { log.emplace_back(MinValue(), MaxValue(), Progress(), Visible()); }
};

// One code drawn alone, as the operations draw it: a width x height cell whose font has the
// height of the double-byte cell.
inline std::vector<std::uint8_t> DrawAlone(const ChosenFont& font, int width, int height,
                                           const std::string& bytes, bool defaultCharset) {
    GlyphCell cell;
    SetGlyphCellSize(cell, width, height);
    cell.faceName = font.face;
    cell.style = font.style;
    if (defaultCharset)
        SelectCellFont(cell, height);
    else
        SelectCellFontCharset(cell, height, font);
    CellTextOut(cell, bytes);
    std::vector<std::uint8_t> rows;
    for (int k = 0; k < height; ++k) {
        auto row = cell.Row(k);
        rows.insert(rows.end(), row.begin(), row.end());
    }
    return rows;
}

inline int InkCount(const std::vector<std::uint8_t>& bytes) {
    int n = 0;
    for (auto b : bytes) n += __builtin_popcount(b);
    return n;
}

}  // namespace tavelin::test
