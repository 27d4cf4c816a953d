/*
 * Builds the LogFont record for a glyph cell, field by field, and reads the four style flags back
 * from such a record.
 */
#include "font/log_font.h"

namespace tavelin {

LogFont CellLogFont(int height, const std::string& face, const FontStyle& style,
                    std::uint8_t charset) {
    LogFont lf;
    lf.lfHeight = height;
    lf.lfWidth = 0;
    lf.lfEscapement = 0;
    lf.lfOrientation = 0;
    lf.lfWeight = style.bold ? FW_BOLD : FW_DONTCARE;  // 0, not 400: the face's own weight
    lf.lfItalic = style.italic ? 1 : 0;
    lf.lfUnderline = style.underline ? 1 : 0;
    lf.lfStrikeOut = style.strikeout ? 1 : 0;
    lf.lfCharSet = charset;
    lf.lfOutPrecision = OUT_DEVICE_PRECIS;
    lf.lfClipPrecision = CLIP_DEFAULT_PRECIS;
    lf.lfQuality = DEFAULT_QUALITY;
    lf.lfPitchAndFamily = DEFAULT_PITCH;
    lf.lfFaceName = face;
    return lf;
}

// Bold means a weight of 700 or more, and each of the other flags counts only when it is 1, so a
// record made by CellLogFont reads back the style it was given.
FontStyle StyleOf(const LogFont& record) {
    return FontStyle{record.lfWeight >= FW_BOLD, record.lfItalic == 1, record.lfUnderline == 1,
                     record.lfStrikeOut == 1};
}

}  // namespace tavelin
