#pragma once
// Text as a printer in a double-byte character set gets it: each character as its code in the
// set, as a program printing labels would send it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavelin {

struct TextChar {
    char32_t ch;
    std::optional<std::string> code;  // one or two bytes; nullopt when the set has no code
    bool wide;  // East Asian wide or full-width: what a full-width cell would show
};

// Throws std::invalid_argument naming the byte offset where the text stops being UTF-8.
std::vector<TextChar> TextCodes(std::uint8_t charset, std::string_view utf8);

// "U+4E2D" and the character itself when it is printable.
std::string CharacterName(char32_t ch);

}  // namespace tavelin
