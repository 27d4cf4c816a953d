#pragma once
// The four character sets the printer takes: everything in which they differ, in one table.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tavelin {

// Windows logical-font character-set identifiers; fonts report these.
enum : std::uint8_t {
    ANSI_CHARSET = 0,
    DEFAULT_CHARSET = 1,
    SHIFTJIS_CHARSET = 128,
    HANGEUL_CHARSET = 129,
    JOHAB_CHARSET = 130,
    GB2312_CHARSET = 134,
    CHINESEBIG5_CHARSET = 136,
};

enum class GlyphLoop { AddBig5Glyphs, AddDoubleByteGlyphs };
enum class SingleByteLoop { AddAsciiGlyphs, AddKanaGlyphs };

struct GlyphPass {
    GlyphLoop Loop;
    std::uint8_t LeadFirst, LeadLast;
    std::uint8_t TrailFirst, TrailLast;
};

struct CharsetProfile {
    int Index;
    char Letter;
    std::string_view Name;                         // for people: "Big5", "GB2312", ...
    std::string_view RadioCaption;                 // the radio button's caption
    std::string_view RadioName;                    // the radio button's object name
    std::string_view SizeListName;                 // the size list's object name
    std::array<std::uint8_t, 2> AcceptedCharsets;  // a 0 second entry means none
    int AcceptedCount;
    std::string_view MismatchFormat;  // holds one "%s" for the face name
    std::array<GlyphPass, 2> PassStore;
    int PassCount;
    SingleByteLoop SingleBytePass;
    // The byte count each size-list item shows, 16x16 then 24x24: display text only.
    std::array<std::int32_t, 2> SizeListBytes;
    std::string_view DefaultFace;  // bytes in the profile's own encoding; empty for none

    std::span<const GlyphPass> Passes() const { return {PassStore.data(), std::size_t(PassCount)}; }
    std::span<const std::uint8_t> Accepted() const {
        return {AcceptedCharsets.data(), std::size_t(AcceptedCount)};
    }
};

// 20-byte slots, NUL padded; only the bytes before the first NUL go to the printer.
using HeaderNameSlot = std::array<char, 20>;
extern const std::array<HeaderNameSlot, 4> HeaderNames;

extern const std::array<CharsetProfile, 4> Profiles;

// Index 0 Big5, 1 GB, 2 Japanese, 3 Korean. Throws std::out_of_range otherwise.
const CharsetProfile& ProfileByIndex(int index);

// "C" slot 0, "c" slot 1, "f" slot 2, "F" slot 3 (case-sensitive); nullopt for any other letter.
std::optional<std::string_view> HeaderNameByLetter(char letter);

bool AcceptsCharset(const CharsetProfile& profile, std::uint8_t charset);

// The C library's decimal prefix conversion of a size item: "24x24 (...)" gives 24, no digits 0.
int CellSizeOf(std::string_view sizeItem);

// The mismatch text with the face name in place of "%s".
std::string FormatMismatch(const CharsetProfile& profile, std::string_view faceName);

}  // namespace tavelin
