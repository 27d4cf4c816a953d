/*
 * Builds a CellFont from a LogFont record. The first constructor finds the face and the second
 * takes one already found; both end in Open. Open opens the face, derives the pixel scale from the
 * record's height and the face's vertical metrics, chooses an embedded strike or outline scaling,
 * and works out the ascent, underline and strikeout rows. Draw then uses that state for each
 * character: it loads one glyph and renders it in mono, copies its bits into the GlyphCell with
 * the baseline at row ascent_, and applies synthesised bold, underline and strikeout. Ink that
 * falls outside the cell is counted in lost_.
 */
#include "font/cell_font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BITMAP_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <cmath>
#include <stdexcept>

#include "font/Unit2.h"
#include "font/font_error.h"
#include "font/freetype_util.h"

namespace tavelin {

// Bold is requested at FW_BOLD weight and above, and italic for any nonzero lfItalic; Open applies
// the same tests to decide whether a style must be synthesised.
CellFont::CellFont(const LogFont& record)
    : CellFont(record,
               LocateFont(record.lfFaceName, record.lfWeight >= FW_BOLD, record.lfItalic != 0)) {}

CellFont::CellFont(const LogFont& record, const FontFile& file)
    : record_(record), file_(file), codes_(record.lfCharSet) {
    Open();
}

CellFont::~CellFont() = default;

namespace {

struct VerticalMetrics {
    long ascent, descent;  // font units, both positive below and above the baseline
};

// Windows takes a cell's ascent and descent from OS/2 usWinAscent/usWinDescent; without them,
// from hhea.
VerticalMetrics CellMetrics(FT_Face face) {
    auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    // FreeType marks an absent OS/2 table with version 0xFFFF, and a zero ascent-plus-descent sum
    // also falls through to hhea.
    if (os2 && os2->version != 0xFFFFu && os2->usWinAscent + os2->usWinDescent > 0)
        return {os2->usWinAscent, os2->usWinDescent};
    if (auto* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA)))
        return {hhea->Ascender, -hhea->Descender};
    return {face->ascender, -face->descender};
}

int Px(double units, double scale) {
    // Rounds half away from zero: 12.5 becomes 13 and -12.5 becomes -13.
    return static_cast<int>(std::lround(units * scale));
}

const unsigned char* BitmapRow(const FT_Bitmap& bm, unsigned r) {
    // With a negative pitch FreeType stores rows bottom-up, so row r, counted from the top, lies
    // rows-1-r strides from the buffer start.
    if (bm.pitch >= 0) return bm.buffer + static_cast<long>(r) * bm.pitch;
    return bm.buffer + static_cast<long>(bm.rows - 1 - r) * -bm.pitch;
}

}  // namespace

void CellFont::Open() {
    const std::string& name = record_.lfFaceName;
    face_ = std::make_unique<OpenedFace>(file_.path, file_.index, name);
    FT_Face face = face_->get();
    if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0)
        throw FontError("the font " + name + " (" + file_.path +
                        ") has no outlines; choose a TrueType or OpenType font");
    // Draw and HasGlyph look up Unicode code points, so a face opened without a charmap is given
    // its Unicode one.
    if (!face->charmap) FT_Select_Charmap(face, FT_ENCODING_UNICODE);

    // A style is synthesised only when the record asks for it and the found file does not already
    // have it.
    synthBold_ = record_.lfWeight >= FW_BOLD && !file_.bold;
    synthItalic_ = record_.lfItalic != 0 && !file_.italic;

    auto metrics = CellMetrics(face);
    double cellUnits = static_cast<double>(metrics.ascent + metrics.descent);
    if (cellUnits <= 0)
        throw FontError("the font " + name + " (" + file_.path + ") has no vertical metrics");
    // A positive height is the whole cell, ascent plus descent; a negative one the em alone.
    int n = record_.lfHeight;
    if (n == 0) throw std::invalid_argument("a cell font needs a height");
    // Example: lfHeight 24 with usWinAscent 1800, usWinDescent 200 and 2048 units per em gives
    // 24*2048/2000, about 24.58 pixels per em; lfHeight -24 gives exactly 24.
    double emPixels = n > 0 ? n * face->units_per_EM / cellUnits : -n;
    double scale = emPixels / face->units_per_EM;  // pixels per font unit
    ascent_ = Px(static_cast<double>(metrics.ascent), scale);

    // A strike drawn for this very size is what Windows shows; synthesised italics need outlines.
    long ppem64 = std::lround(emPixels * 64);
    int strike = -1;
    if (FT_HAS_FIXED_SIZES(face) && !synthItalic_) {
        for (int i = 0; i < face->num_fixed_sizes; ++i)
            if ((face->available_sizes[i].y_ppem + 32) / 64 == (ppem64 + 32) / 64) strike = i;
    }
    // If selecting the strike fails, the face is scaled from outlines instead of failing.
    if (strike >= 0 && FT_Select_Size(face, strike) == 0) {
        useStrike_ = true;
        loadFlags_ = FT_LOAD_TARGET_MONO;
    } else {
        FT_Size_RequestRec req{FT_SIZE_REQUEST_TYPE_NOMINAL, 0, ppem64, 0, 0};
        if (FT_Error err = FT_Request_Size(face, &req))
            throw FontError("the font " + name + " cannot be scaled to " + std::to_string(n) +
                            " pixels: " + FreeTypeErrorText(err));
        // FT_LOAD_NO_BITMAP stops embedded bitmaps from being loaded in place of the scaled
        // outlines.
        loadFlags_ = FT_LOAD_TARGET_MONO | FT_LOAD_NO_BITMAP;
    }

    // Underline and strikeout from the font's own metrics, as rows below the top.
    double ulThick =
        face->underline_thickness > 0 ? face->underline_thickness : face->units_per_EM / 20.0;
    double ulTop = face->underline_position + ulThick / 2;  // FreeType gives the stroke's centre
    // Font-unit positions grow upward from the baseline, so a row is ascent_ minus the scaled
    // position: with ascent_ 20 and ulTop at -2 pixels, the underline starts at row 22.
    underlineTop_ = ascent_ - Px(ulTop, scale);
    underlineRows_ = std::max(1, Px(ulThick, scale));
    auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    // Without OS/2 strikeout data the stroke is centred a quarter em above the baseline and is as
    // thick as the underline.
    double soTop = face->units_per_EM / 4.0 + ulThick / 2, soThick = ulThick;
    if (os2 && os2->version != 0xFFFFu && os2->yStrikeoutSize > 0) {
        soTop = os2->yStrikeoutPosition;
        soThick = os2->yStrikeoutSize;
    }
    strikeTop_ = ascent_ - Px(soTop, scale);
    strikeRows_ = std::max(1, Px(soThick, scale));
}

double CellFont::PixelsPerEm() const {
    const auto& m = face_->get()->size->metrics;
    // A strike's size is whole pixels; for outlines the em is scaled by the 16.16 y_scale into
    // 26.6 pixels, hence the division by 64.
    if (useStrike_) return m.y_ppem;
    return static_cast<double>(FT_MulFix(face_->get()->units_per_EM, m.y_scale)) / 64.0;
}

bool CellFont::HasGlyph(char32_t ch) const {
    return FT_Get_Char_Index(face_->get(), ch) != 0;
}

bool CellFont::Draw(char32_t ch, GlyphCell& cell) {
    // lost_ is reset first, so LastLoss describes only this call, even when the call returns
    // false.
    lost_ = {};
    FT_Face face = face_->get();
    FT_UInt index = FT_Get_Char_Index(face, ch);
    if (index == 0) return false;
    // A glyph the face cannot load or render counts as missing; the run goes on.
    if (FT_Load_Glyph(face, index, loadFlags_)) return false;
    FT_GlyphSlot slot = face->glyph;
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
        // Oblique slanting works only on outlines, which is why Open does not pick a strike when
        // italic is synthesised.
        if (synthItalic_) FT_GlyphSlot_Oblique(slot);
        if (FT_Render_Glyph(slot, FT_RENDER_MODE_MONO)) return false;
    }
    const FT_Bitmap& bm = slot->bitmap;
    // A bitmap in any other pixel mode is treated as a missing glyph.
    if (bm.pixel_mode != FT_PIXEL_MODE_MONO && bm.pixel_mode != FT_PIXEL_MODE_GRAY) return false;
    // bitmap_top is the bitmap's height above the baseline, so ascent_ minus it gives the row of
    // the bitmap's top in the cell.
    int x0 = slot->bitmap_left, y0 = ascent_ - slot->bitmap_top;
    // A synthesised bold is the glyph struck again one pixel to the right.
    int smear = synthBold_ ? 1 : 0;
    const int width = cell.Width(), height = cell.Height();
    for (unsigned r = 0; r < bm.rows; ++r) {
        const unsigned char* row = BitmapRow(bm, r);
        int y = y0 + static_cast<int>(r);
        for (unsigned c = 0; c < bm.width; ++c) {
            bool ink = bm.pixel_mode == FT_PIXEL_MODE_MONO ? (row[c / 8] >> (7 - c % 8)) & 1
                                                           : row[c] >= 0x80;
            if (!ink) continue;
            int x = x0 + static_cast<int>(c);
            for (int s = 0; s <= smear; ++s) {
                // What falls outside is cut off, and counted for the fit report.
                if (y < 0)
                    ++lost_.top;
                else if (y >= height)
                    ++lost_.bottom;
                else if (x + s < 0)
                    ++lost_.left;
                else if (x + s >= width)
                    ++lost_.right;
                else
                    cell.SetInk(x + s, y);
            }
        }
    }
    // advance.x is 26.6, so adding 32 and shifting by 6 rounds it to whole pixels: 780 gives 812
    // >> 6 = 12. The smear adds a pixel so the lines also cover the bold column.
    int advance = static_cast<int>((slot->advance.x + 32) >> 6) + smear;
    // The underline and strikeout span the glyph's advance, not the cell width; FillRect clips
    // them, and clipped line pixels are not counted in lost_.
    if (record_.lfUnderline)
        cell.FillRect(0, underlineTop_, advance, underlineTop_ + underlineRows_);
    if (record_.lfStrikeOut) cell.FillRect(0, strikeTop_, advance, strikeTop_ + strikeRows_);
    return true;
}

}  // namespace tavelin
