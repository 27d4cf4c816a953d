/*
 * Decodes UTF-8 text into characters and maps each to the code the profile's download draws for
 * it. The single-byte default set is tried first, then the double-byte set of the font's script.
 * It also formats codes and characters for display.
 */
#include "font/text_codes.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <fmt/format.h>

#include <stdexcept>

#include "font/code_page.h"

namespace tavelin {

std::vector<TextChar> TextCodes(const CharsetProfile& profile, std::uint8_t charset,
                                std::string_view utf8, BadUtf8 bad) {
    // The single-byte pass draws in the default character set, whatever the font's script.
    CodePage singles(DEFAULT_CHARSET);
    CodePage doubles(charset);
    auto codeOf = [&](char32_t ch) -> std::optional<SetCode> {
        // A character that the single-byte set encodes but the profile does not draw falls through
        // to the double-byte set.
        if (const auto byte = singles.Encode(ch)) {
            const SetCode code{static_cast<unsigned char>((*byte)[0]), false, ch};
            if (DrawsCode(profile, code)) return code;
        }
        const auto bytes = doubles.Encode(ch);
        // Only two-byte encodings count, so a character that the double set encodes in one byte
        // gets no code.
        if (!bytes || bytes->size() != 2) return std::nullopt;
        // The first byte becomes the high half: bytes A1 C3 give code 0xA1C3.
        const SetCode code{static_cast<std::uint16_t>(static_cast<unsigned char>((*bytes)[0]) << 8 |
                                                      static_cast<unsigned char>((*bytes)[1])),
                           true, ch};
        if (!DrawsCode(profile, code)) return std::nullopt;
        return code;
    };

    std::vector<TextChar> chars;
    const auto* s = reinterpret_cast<const std::uint8_t*>(utf8.data());
    const auto length = static_cast<int32_t>(utf8.size());
    for (int32_t i = 0; i < length;) {
        const int32_t at = i;
        UChar32 c = 0;
        // U8_NEXT moves i past the sequence, bad bytes included, and sets c negative for bad ones.
        // `at` keeps the starting offset for the error text.
        U8_NEXT(s, i, length, c);
        if (c < 0) {
            if (bad == BadUtf8::Refuse)
                throw std::invalid_argument(fmt::format("the text is not UTF-8 at byte {}", at));
            c = 0xFFFD;
        }
        // The width is taken from the final code point, so a replaced bad byte gets U+FFFD's
        // width.
        const auto width = u_getIntPropertyValue(c, UCHAR_EAST_ASIAN_WIDTH);
        const auto ch = static_cast<char32_t>(c);
        chars.push_back({ch, codeOf(ch), width == U_EA_WIDE || width == U_EA_FULLWIDTH});
    }
    return chars;
}

std::string CodeHex(const SetCode& code) {
    return code.doubleByte ? fmt::format("{:04X}", code.code) : fmt::format("{:02X}", code.code);
}

std::string UnicodeName(char32_t ch) {
    return fmt::format("U+{:04X}", static_cast<std::uint32_t>(ch));
}

std::string CharacterName(char32_t ch) {
    std::string name = UnicodeName(ch);
    // A character that is not printable, such as a control code, gets only its U+ name.
    if (!u_isprint(static_cast<UChar32>(ch))) return name;
    char bytes[4];
    int32_t n = 0;
    UBool error = false;
    // Four bytes hold any UTF-8 sequence. If appending fails, only the U+ name is returned.
    U8_APPEND(bytes, n, 4, static_cast<UChar32>(ch), error);
    if (!error) name += fmt::format(" '{}'", std::string_view(bytes, static_cast<std::size_t>(n)));
    return name;
}

}  // namespace tavelin
