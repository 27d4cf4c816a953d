#include "font/text_codes.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <fmt/format.h>

#include <stdexcept>

#include "font/code_page.h"

namespace tavelin {

std::vector<TextChar> TextCodes(std::uint8_t charset, std::string_view utf8) {
    CodePage page(charset);
    std::vector<TextChar> chars;
    const auto* s = reinterpret_cast<const std::uint8_t*>(utf8.data());
    const auto length = static_cast<int32_t>(utf8.size());
    for (int32_t i = 0; i < length;) {
        const int32_t at = i;
        UChar32 c = 0;
        U8_NEXT(s, i, length, c);
        if (c < 0) throw std::invalid_argument(fmt::format("the text is not UTF-8 at byte {}", at));
        const auto width = u_getIntPropertyValue(c, UCHAR_EAST_ASIAN_WIDTH);
        chars.push_back({static_cast<char32_t>(c), page.Encode(static_cast<char32_t>(c)),
                         width == U_EA_WIDE || width == U_EA_FULLWIDTH});
    }
    return chars;
}

std::string CharacterName(char32_t ch) {
    std::string name = fmt::format("U+{:04X}", static_cast<std::uint32_t>(ch));
    if (!u_isprint(static_cast<UChar32>(ch))) return name;
    char bytes[4];
    int32_t n = 0;
    UBool error = false;
    U8_APPEND(bytes, n, 4, static_cast<UChar32>(ch), error);
    if (!error) name += fmt::format(" '{}'", std::string_view(bytes, static_cast<std::size_t>(n)));
    return name;
}

}  // namespace tavelin
