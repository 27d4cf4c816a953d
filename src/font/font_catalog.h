#pragma once
// Facts about installed fonts for the font chooser and the command line: the character sets a
// font supports, the families fit for a dot-matrix cell, free stand-ins for Windows faces, and
// a sample drawn the way the image will draw it.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "font/chosen_font.h"
#include "profiles/charset_profiles.h"

namespace tavelin {

// A Windows character set as a font dialog offers it ("script").
struct Script {
    std::uint8_t charset;
    std::string_view name;         // command-line name: "big5", "gb2312", ...
    std::string_view displayName;  // as a font dialog shows it
};
std::span<const Script> Scripts();
const Script* ScriptOf(std::uint8_t charset);
const Script* ScriptNamed(std::string_view name);

// The sets a font supports, CJK sets first (136, 134, 128, 129, 130) then 0 (Western), from
// its OS/2 code-page bits, or from fontconfig's languages when it sets none of the CJK bits.
// Throws FontError when the font cannot be found or read.
std::vector<std::uint8_t> SupportedCharsets(std::string_view familyOrFile);

// The profile's own set when the font supports it, else the font's first.
std::uint8_t DefaultCharset(const CharsetProfile& profile, std::span<const std::uint8_t> supported);

struct CellFamily {
    std::string family;
    std::vector<std::string> styles;     // the family's own faces ("Regular", "Bold", ...)
    std::vector<std::uint8_t> charsets;  // as SupportedCharsets gives them
};

// Installed scalable families whose glyphs fit a dot-matrix cell: fixed, dual-width or
// character-cell spacing, or CJK families whose ideographs all share one advance. By name.
std::vector<CellFamily> ListCellFamilies();

// Windows face names that do not exist here become their free counterparts (MingLiU becomes
// AR PL UMing TW, ...); any other name, and any installed one, is returned as it is.
std::string ResolveWindowsFace(std::string_view face);

// The profile's default face, decoded from its own encoding to UTF-8 and resolved as above;
// empty when the profile has none.
std::string DefaultFaceName(const CharsetProfile& profile);
// The same, only decoded.
std::string DefaultFaceText(const CharsetProfile& profile);

// Glyphs drawn side by side as the image draws them: double-byte codes in N x N cells,
// single-byte ones in (N - 8) x N cells, rows MSB-first, 1 for ink.
struct SampleBits {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rows;  // height rows of width / 8 bytes
    int missing = 0;                 // codes with no character, or characters the face lacks
    int outside = 0;                 // characters of the text the set has no code for
    int cut = 0;                     // glyphs whose ink the cell cuts
    bool Ink(int x, int y) const {
        return (rows[static_cast<std::size_t>(y * (width / 8) + x / 8)] >> (7 - x % 8)) & 1;
    }
};

// A few characters of the profile's set as UTF-8: its name in its own script, then "Ab".
std::string SampleText(const CharsetProfile& profile);

// Text as the printer prints it with this font: each character as its code of the set (a
// single byte where the set has one), drawn as the download draws that code. A character the
// set has no code for takes a blank N x N cell and counts as outside. Line breaks are left
// out. Throws FontError when the face cannot be used.
SampleBits DrawText(const CharsetProfile& profile, const ChosenFont& font, int cellSize,
                    std::string_view utf8);
// The sample text drawn so.
SampleBits DrawSample(const CharsetProfile& profile, const ChosenFont& font, int cellSize);

}  // namespace tavelin
