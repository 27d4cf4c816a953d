// Text drawn exactly as the image draws its codes, for a chooser's live sample.
#include <array>

#include "font/Unit2.h"
#include "font/code_page.h"
#include "font/font_catalog.h"
#include "font/glyph_operations.h"
#include "font/text_codes.h"
#include "profiles/glyph_order.h"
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

std::string SampleText(const CharsetProfile& profile) {
    return DecodeToUtf8(profile.Accepted().front(),
                        kSampleText.at(static_cast<std::size_t>(profile.Index)));
}

SampleBits DrawText(const CharsetProfile& profile, const ChosenFont& font, int cellSize,
                    std::string_view utf8) {
    const CellLayout at = CellLayoutOf(cellSize);
    std::vector<std::optional<SetCode>> codes;
    SampleBits sample;
    sample.height = cellSize;
    for (const TextChar& c : TextCodes(profile, font.charset, utf8, BadUtf8::Replace)) {
        if (c.ch == U'\n' || c.ch == U'\r') continue;
        codes.push_back(c.code);
        sample.width += c.code && !c.code->doubleByte ? at.HalfWidth : at.FullWidth;
        if (!c.code) ++sample.outside;
    }
    sample.rows.assign(static_cast<std::size_t>(sample.width / 8 * cellSize), 0);

    // One cell each for the double-byte and the single-byte codes, made as the passes make
    // theirs, only when a code needs it.
    GlyphCell doubles, singles;
    for (GlyphCell* cell : {&doubles, &singles}) {
        cell->faceName = font.face;
        cell->style = font.style;
        cell->color = font.color;
    }
    std::vector<std::uint8_t> glyph(static_cast<std::size_t>(at.FullGlyphBytes));
    const int sampleRowBytes = sample.width / 8;
    int x = 0;
    for (const auto& code : codes) {
        if (!code) {
            x += at.FullWidth;
            continue;
        }
        GlyphCell& cell = code->doubleByte ? doubles : singles;
        if (!cell.font) {
            if (code->doubleByte) {
                SetGlyphCellSize(cell, at.FullWidth, cellSize);
                SelectCellFontCharset(cell, cellSize, font);
            } else {
                SetGlyphCellSize(cell, at.HalfWidth, cellSize);
                SelectCellFont(cell, cellSize);
            }
        }
        const TextResult result = DrawGlyphRows(cell, DrawnString(*code), glyph.data());
        if (IsMissing(result)) ++sample.missing;
        if (result == TextResult::Drawn && cell.font->LastLoss().Total() > 0) ++sample.cut;
        const int rowBytes = cell.Width() / 8;
        for (int y = 0; y < cellSize; ++y)
            for (int b = 0; b < rowBytes; ++b)
                sample.rows[static_cast<std::size_t>(y * sampleRowBytes + x / 8 + b)] =
                    glyph[static_cast<std::size_t>(y * rowBytes + b)];
        x += cell.Width();
    }
    return sample;
}

SampleBits DrawSample(const CharsetProfile& profile, const ChosenFont& font, int cellSize) {
    return DrawText(profile, font, cellSize, SampleText(profile));
}

}  // namespace tavelin
