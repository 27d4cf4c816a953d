#pragma once
// The font a glyph cell draws with, made from a logical-font record over FreeType: the cell
// height mapped as Windows maps it, hinted two-level rendering, the style honoured.
#include <cstdint>
#include <memory>
#include <string>

#include "font/code_page.h"
#include "font/font_lookup.h"
#include "font/log_font.h"

namespace tavelin {

class GlyphCell;
class OpenedFace;

// Dots of a glyph's ink that fall beyond each edge of the cell. A dot above or below the cell
// counts there, not also left or right.
struct InkLoss {
    int top = 0, bottom = 0, left = 0, right = 0;
    int Total() const { return top + bottom + left + right; }
};

class CellFont {
  public:
    // Finds the face (family or file) for the record's weight and italic flag. Throws FontError
    // when it cannot be found or read.
    explicit CellFont(const LogFont& record);
    // The same with the face already found, as render threads do.
    CellFont(const LogFont& record, const FontFile& file);
    ~CellFont();
    CellFont(const CellFont&) = delete;
    CellFont& operator=(const CellFont&) = delete;

    const LogFont& Record() const { return record_; }
    const FontFile& File() const { return file_; }
    CodePage& Codes() { return codes_; }

    // Rows from the top of the cell to the baseline.
    int Ascent() const { return ascent_; }
    // The size the glyphs are drawn at, in pixels per em.
    double PixelsPerEm() const;
    // Whether glyphs come from a bitmap strike embedded in the face.
    bool UsesStrike() const { return useStrike_; }
    bool SynthesisesBold() const { return synthBold_; }
    bool SynthesisesItalic() const { return synthItalic_; }
    bool HasGlyph(char32_t ch) const;

    // Draws the character with its cell's top-left corner on the raster's top-left pixel, ink
    // as 1 bits, cut off at the raster's edges. False, with nothing drawn, when the face has
    // no glyph for it.
    bool Draw(char32_t ch, GlyphCell& cell);
    // The ink the last Draw lost at the cell's edges.
    const InkLoss& LastLoss() const { return lost_; }

  private:
    void Open();

    LogFont record_;
    FontFile file_;
    CodePage codes_;
    std::unique_ptr<OpenedFace> face_;
    std::int32_t loadFlags_ = 0;
    int ascent_ = 0;
    bool useStrike_ = false;
    bool synthBold_ = false;
    bool synthItalic_ = false;
    int underlineTop_ = 0, underlineRows_ = 0;
    int strikeTop_ = 0, strikeRows_ = 0;
    InkLoss lost_;
};

}  // namespace tavelin
