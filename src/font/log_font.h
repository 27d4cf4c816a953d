#pragma once
// The logical-font record a cell font is made from, field for field as Windows fills it.
#include <cstdint>
#include <string>

#include "font/chosen_font.h"

namespace tavelin {

inline constexpr std::int32_t FW_DONTCARE = 0;
inline constexpr std::int32_t FW_BOLD = 700;
inline constexpr std::uint8_t OUT_DEVICE_PRECIS = 5;
inline constexpr std::uint8_t CLIP_DEFAULT_PRECIS = 0;
inline constexpr std::uint8_t DEFAULT_QUALITY = 0;
inline constexpr std::uint8_t DEFAULT_PITCH = 0;

struct LogFont {
    std::int32_t lfHeight = 0;  // > 0: the character cell height (ascent + descent) in pixels
    std::int32_t lfWidth = 0;   // 0 keeps the face's own proportions
    std::int32_t lfEscapement = 0;
    std::int32_t lfOrientation = 0;
    std::int32_t lfWeight = FW_DONTCARE;  // 700 and above asks for bold
    std::uint8_t lfItalic = 0;
    std::uint8_t lfUnderline = 0;
    std::uint8_t lfStrikeOut = 0;
    std::uint8_t lfCharSet = 0;
    std::uint8_t lfOutPrecision = 0;
    std::uint8_t lfClipPrecision = 0;
    std::uint8_t lfQuality = 0;
    std::uint8_t lfPitchAndFamily = 0;
    std::string lfFaceName;  // a family name, or a font file path
};

// Every field set, none taken from an earlier font: the record of a cell N pixels high.
LogFont CellLogFont(int height, const std::string& face, const FontStyle& style,
                    std::uint8_t charset);

// The style a font made from the record reads back: bold exactly when the weight is 700 or more.
FontStyle StyleOf(const LogFont& record);

}  // namespace tavelin
