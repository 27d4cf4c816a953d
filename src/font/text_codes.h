#pragma once
// Text as a printer in a double-byte character set gets it: each character as the code a
// program printing labels would send, and whether the download draws a glyph for that code.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "profiles/charset_profiles.h"
#include "profiles/glyph_order.h"

namespace tavelin {

struct TextChar {
    char32_t ch;
    std::optional<SetCode> code;  // nullopt: the download draws no code for the character
    bool wide;  // East Asian wide or full-width: what a full-width cell would show

    // A full-width cell for a double-byte code, or for a wide character the set lacks.
    bool FullWidth() const { return code ? code->doubleByte : wide; }
};

// What to do with bytes that are not UTF-8: name the first, or let each stand as U+FFFD.
enum class BadUtf8 { Refuse, Replace };

// Each character of the text, line breaks included, with its code in the profile's download:
// its single byte where the single-byte pass has it, else its double-byte code in `charset`
// (the font's script). With BadUtf8::Refuse throws std::invalid_argument naming the byte
// offset where the text stops being UTF-8.
std::vector<TextChar> TextCodes(const CharsetProfile& profile, std::uint8_t charset,
                                std::string_view utf8, BadUtf8 bad = BadUtf8::Refuse);

// "A1C3" for a double-byte code, "41" for a single byte: the set's bytes in upper-case hex.
std::string CodeHex(const SetCode& code);
// "U+FFE3".
std::string UnicodeName(char32_t ch);
// "U+4E2D '中'": the Unicode name and the character itself when it is printable.
std::string CharacterName(char32_t ch);

}  // namespace tavelin
