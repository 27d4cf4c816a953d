// A few glyphs of a profile for a chooser's live preview, drawn exactly as the image draws them.
#include <array>

#include "font/Unit2.h"
#include "font/font_catalog.h"
#include "font/glyph_operations.h"
#include "profiles/image_layout.h"

namespace tavelin {

namespace {

// The name of each set in its own script, then two ASCII letters.
constexpr std::array<std::string_view, 4> kSampleText = {
    "\xC1\x63\xC5\xE9\xA4\xA4\xA4\xE5"
    "Ab",  // Traditional Chinese, in Big5
    "\xBC\xF2\xCC\xE5\xD6\xD0\xCE\xC4"
    "Ab",  // Simplified Chinese, in GB2312
    "\x93\xFA\x96\x7B\x8C\xEA\x82\xA9\x82\xC8"
    "Ab",  // Japanese, kana, in Shift-JIS
    "\xC7\xD1\xB1\xB9\xBE\xEE"
    "Ab",  // Korean, in KS X 1001
};

}  // namespace

SampleBits DrawSample(const CharsetProfile& profile, const ChosenFont& font, int cellSize) {
    std::string_view text = kSampleText.at(static_cast<std::size_t>(profile.Index));
    std::vector<std::string> doubles, singles;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (static_cast<unsigned char>(text[i]) >= 0x80 && i + 1 < text.size()) {
            doubles.emplace_back(text.substr(i, 2));
            ++i;
        } else {
            singles.emplace_back(text.substr(i, 1));
        }
    }
    const CellLayout at = CellLayoutOf(cellSize);
    SampleBits sample;
    sample.height = cellSize;
    sample.width = static_cast<int>(doubles.size()) * at.FullWidth +
                   static_cast<int>(singles.size()) * at.HalfWidth;
    sample.rows.assign(static_cast<std::size_t>(sample.width / 8 * cellSize), 0);

    GlyphCell cell;
    cell.faceName = font.face;
    cell.style = font.style;
    std::vector<std::uint8_t> glyph(static_cast<std::size_t>(at.FullGlyphBytes));
    int x = 0;
    auto place = [&](const std::string& code) {
        if (IsMissing(DrawGlyphRows(cell, code, glyph.data()))) ++sample.missing;
        int rowBytes = cell.Width() / 8, sampleRowBytes = sample.width / 8;
        for (int y = 0; y < cellSize; ++y)
            for (int b = 0; b < rowBytes; ++b)
                sample.rows[static_cast<std::size_t>(y * sampleRowBytes + x / 8 + b)] =
                    glyph[static_cast<std::size_t>(y * rowBytes + b)];
        x += cell.Width();
    };
    SetGlyphCellSize(cell, at.FullWidth, cellSize);
    SelectCellFontCharset(cell, cellSize, font);
    for (const auto& code : doubles) place(code);
    SetGlyphCellSize(cell, at.HalfWidth, cellSize);
    SelectCellFont(cell, cellSize);
    for (const auto& code : singles) place(code);
    return sample;
}

}  // namespace tavelin
