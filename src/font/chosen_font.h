#pragma once
// What a font chooser hands the core: the face, its style and the character set it is used in.
#include <cstdint>
#include <string>

namespace tavelin {

struct FontStyle {
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeout = false;
    bool operator==(const FontStyle&) const = default;
};

struct ChosenFont {
    std::string face;          // a family name found through fontconfig, or a font file path
    FontStyle style;
    std::uint8_t charset = 128;  // Windows character-set identifier the font is used in
    std::uint32_t color = 0;     // 0xRRGGBB; ink is ink whatever the colour
};

}  // namespace tavelin
