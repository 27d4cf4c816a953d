/*
 * Holds the table of the four character-set profiles and the printer header names, with the
 * lookups over them. Each profile's Index is both its place in Profiles and the slot of its header
 * name, so the two tables must stay in the same order; Letter selects a profile by a
 * case-sensitive character.
 */
#include "profiles/charset_profiles.h"

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace tavelin {

namespace {
constexpr HeaderNameSlot Slot(std::initializer_list<unsigned char> bytes) {
    // Bytes not listed stay NUL, which is where HeaderNameByLetter cuts the name; a list must fit
    // within the 20-byte slot.
    HeaderNameSlot slot{};
    std::size_t i = 0;
    for (unsigned char b : bytes) slot[i++] = static_cast<char>(b);
    return slot;
}
}  // namespace

const std::array<HeaderNameSlot, 4> HeaderNames = {
    Slot({0xC1, 0x63, 0xC5, 0xE9, 0xA4, 0xA4, 0xA4, 0xE5}),  // Traditional Chinese, in Big5
    Slot({0xBC, 0xF2, 0xCC, 0xE5, 0xD6, 0xD0, 0xCE, 0xC4}),  // Simplified Chinese, in GB2312
    Slot({0x93, 0xFA, 0x96, 0x7B, 0x8C, 0xEA}),              // Japanese, in Shift-JIS
    Slot({'K', 'o', 'r', 'e', 'a', 'n'}),
};

// PassCount and AcceptedCount say how many leading entries of PassStore and AcceptedCharsets
// count, so the empty second pass of a one-pass profile is never read. Big5 splits its leads,
// leaving 0xC7 and 0xC8 undrawn; its 0x40 to 0xFE trails, less the 34 the Big5 loop skips, give
// 157 glyphs a lead.
const std::array<CharsetProfile, 4> Profiles = {{
    {0,
     'C',
     "Big5",
     "Chinese Traditional (Big5)",
     "rbBig5",
     "cbBig5FontSize",
     {CHINESEBIG5_CHARSET, 0},
     1,
     "The character set of the font [%s] is not the Traditional Chinese",
     {{{GlyphLoop::AddBig5Glyphs, 0xA1, 0xC6, 0x40, 0xFE},
       {GlyphLoop::AddBig5Glyphs, 0xC9, 0xF9, 0x40, 0xFE}}},
     2,
     SingleByteLoop::AddAsciiGlyphs,
     {440'320, 991'232},
     "\xB2\xD3\xA9\xFA\xC5\xE9"},  // fine Ming typeface, in Big5
    {1,
     'c',
     "GB2312",
     "Chinese Simplified (GB)",
     "rbGB",
     "cbGBFontSize",
     {GB2312_CHARSET, 0},
     1,
     "The character set of the font [%s] is not the Simplified Chinese",
     {{{GlyphLoop::AddDoubleByteGlyphs, 0xA1, 0xF7, 0xA1, 0xFE}, {}}},
     1,
     SingleByteLoop::AddAsciiGlyphs,
     {264'192, 595'968},
     "\xD0\xC2\xCB\xCE\xCC\xE5"},  // new Song typeface, in GB2312
    {2,
     'f',
     "Shift-JIS",
     "JAPANESE",
     "rbJapan",
     "cbJapanFontSize",
     {SHIFTJIS_CHARSET, 0},
     1,
     "The character set of the font [%s] is not the Japanese shift-jis",
     {{{GlyphLoop::AddDoubleByteGlyphs, 0x81, 0x9F, 0x40, 0xFC},
       {GlyphLoop::AddDoubleByteGlyphs, 0xE0, 0xFC, 0x40, 0xFC}}},
     2,
     SingleByteLoop::AddKanaGlyphs,
     {366'592, 823'296},
     ""},
    {3,
     'F',
     "KS X 1001",
     "KOREAN (KS X 1001:1992)",
     "rbKorean",
     "cbKoreanFontSize",
     {HANGEUL_CHARSET, JOHAB_CHARSET},
     2,
     "The character set of the font [%s] is not the Korean characters",
     {{{GlyphLoop::AddDoubleByteGlyphs, 0xA1, 0xFD, 0xA1, 0xFE}, {}}},
     1,
     SingleByteLoop::AddAsciiGlyphs,
     {282'624, 636'928},
     ""},
}};

const CharsetProfile& ProfileByIndex(int index) {
    // Index 4 or -1 throws, with the index in the message.
    if (index < 0 || index >= static_cast<int>(Profiles.size()))
        throw std::out_of_range("no character-set profile with index " + std::to_string(index));
    return Profiles[static_cast<std::size_t>(index)];
}

std::optional<std::string_view> HeaderNameByLetter(char letter) {
    for (const auto& p : Profiles) {
        // Letters differ only in case, so 'C' finds Big5 and 'c' finds GB2312.
        if (p.Letter == letter) {
            const auto& slot = HeaderNames[static_cast<std::size_t>(p.Index)];
            std::string_view all(slot.data(), slot.size());
            // A slot holding no NUL at all yields all 20 bytes.
            return all.substr(0, all.find('\0'));
        }
    }
    return std::nullopt;
}

bool AcceptsCharset(const CharsetProfile& profile, std::uint8_t charset) {
    // Only the first AcceptedCount entries are searched, so the padding 0 of a single-charset
    // profile never accepts ANSI_CHARSET.
    for (auto c : profile.Accepted())
        if (c == charset) return true;
    return false;
}

int CellSizeOf(std::string_view sizeItem) {
    std::string text(sizeItem);  // strtol needs a terminated string
    // strtol skips leading blanks and stops at the first non-digit, so "16x16 (Size: ...)" gives
    // 16.
    return static_cast<int>(std::strtol(text.c_str(), nullptr, 10));
}

std::string FormatMismatch(const CharsetProfile& profile, std::string_view faceName) {
    std::string text(profile.MismatchFormat);
    auto at = text.find("%s");
    // Only the first "%s" is replaced and the face name goes in unchanged; a format without one
    // comes back as is.
    if (at != std::string::npos) text.replace(at, 2, faceName);
    return text;
}

}  // namespace tavelin
