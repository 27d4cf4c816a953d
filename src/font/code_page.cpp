/*
 * Maps Windows character-set identifiers to ICU converters and wraps them. DecodeToUtf8 converts a
 * whole string with a converter it opens and closes itself. CodePage keeps one converter, opened
 * in its constructor with stop callbacks, and reuses it for single codes. Decode resets that
 * converter before each call, and Encode checks its result by decoding it back. Sets with no
 * converter use a fixed single-byte mapping in both directions.
 */
#include "font/code_page.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <stdexcept>
#include <string>

#include "profiles/charset_profiles.h"

namespace tavelin {

const char* ConverterNameOf(std::uint8_t charset) {
    switch (charset) {
        case CHINESEBIG5_CHARSET:
            return "windows-950-2000";
        case GB2312_CHARSET:
            return "windows-936-2000";
        case SHIFTJIS_CHARSET:
            return "ibm-943_P15A-2003";
        case HANGEUL_CHARSET:
        case JOHAB_CHARSET:
            return "windows-949-2000";
        default:
            return nullptr;
    }
}

std::string DecodeToUtf8(std::uint8_t charset, std::string_view bytes) {
    const char* name = ConverterNameOf(charset);
    // For sets without a converter, the bytes are returned unchanged as if they were already
    // UTF-8.
    if (!name) return std::string(bytes);
    UErrorCode err = U_ZERO_ERROR;
    UConverter* conv = ucnv_open(name, &err);
    if (U_FAILURE(err)) return {};
    // The buffer holds one UTF-16 unit per input byte, plus one more.
    std::u16string utf16(bytes.size() + 1, u'\0');
    int32_t n = ucnv_toUChars(conv, utf16.data(), static_cast<int32_t>(utf16.size()), bytes.data(),
                              static_cast<int32_t>(bytes.size()), &err);
    ucnv_close(conv);
    // A failure at any step returns an empty string rather than throwing.
    if (U_FAILURE(err)) return {};
    // One UTF-16 unit becomes at most three UTF-8 bytes, and a surrogate pair (two units) becomes
    // four, so n*3 + 1 bytes is enough.
    std::string utf8(static_cast<std::size_t>(n) * 3 + 1, '\0');
    int32_t len = 0;
    u_strToUTF8(utf8.data(), static_cast<int32_t>(utf8.size()), &len, utf16.data(), n, &err);
    if (U_FAILURE(err)) return {};
    utf8.resize(static_cast<std::size_t>(len));
    return utf8;
}

CodePage::CodePage(std::uint8_t charset) : charset_(charset) {
    const char* name = ConverterNameOf(charset);
    if (!name) return;
    UErrorCode err = U_ZERO_ERROR;
    converter_ = ucnv_open(name, &err);
    if (U_FAILURE(err))
        throw std::runtime_error(std::string("cannot open the ICU converter ") + name + ": " +
                                 u_errorName(err));
    // An unassigned code must come out as no character, not as a substitute.
    ucnv_setToUCallBack(converter_, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &err);
    // The same is set for encoding, so Encode gets an error instead of a substitute byte.
    ucnv_setFromUCallBack(converter_, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &err);
}

CodePage::~CodePage() {
    if (converter_) ucnv_close(converter_);
}

std::optional<char32_t> CodePage::Decode(std::string_view bytes) {
    if (bytes.empty()) return std::nullopt;
    if (!converter_) {
        // Without a converter only one-byte codes exist, so a longer code has no character.
        if (bytes.size() != 1) return std::nullopt;
        auto code = static_cast<unsigned char>(bytes[0]);
        if (code < 0x80) return char32_t{code};
        // Example: 0xA1 gives U+FF61 and 0xDF gives U+FF9F.
        if (code >= 0xA1 && code <= 0xDF) return char32_t{0xFF61u + (code - 0xA1u)};
        return std::nullopt;
    }
    UChar out[4];
    UErrorCode err = U_ZERO_ERROR;
    // Resetting clears any half-read lead byte left by an earlier call.
    ucnv_reset(converter_);
    int32_t n =
        ucnv_toUChars(converter_, out, 4, bytes.data(), static_cast<int32_t>(bytes.size()), &err);
    if (U_FAILURE(err) || n <= 0) return std::nullopt;
    // A lone surrogate counts as no character.
    if (n == 1 && !U16_IS_SURROGATE(out[0])) return char32_t{out[0]};
    if (n == 2 && U16_IS_LEAD(out[0]) && U16_IS_TRAIL(out[1]))
        return static_cast<char32_t>(U16_GET_SUPPLEMENTARY(out[0], out[1]));
    return std::nullopt;
}

std::optional<std::string> CodePage::Encode(char32_t ch) {
    if (!converter_) {
        if (ch < 0x80) return std::string(1, static_cast<char>(ch));
        if (ch >= 0xFF61 && ch <= 0xFF9F)
            return std::string(1, static_cast<char>(0xA1 + (ch - 0xFF61)));
        return std::nullopt;
    }
    UChar in[2];
    int32_t length = 0;
    UBool error = false;
    // U16_APPEND writes one or two units and sets error for a value that is not a code point.
    U16_APPEND(in, length, 2, static_cast<UChar32>(ch), error);
    if (error) return std::nullopt;
    char out[8];
    UErrorCode err = U_ZERO_ERROR;
    ucnv_resetFromUnicode(converter_);
    const int32_t n = ucnv_fromUChars(converter_, out, sizeof out, in, length, &err);
    // A result longer than two bytes is refused, keeping to the one- or two-byte rule.
    if (U_FAILURE(err) || n <= 0 || n > 2) return std::nullopt;
    // ICU always falls back from the Private Use Area into other characters' codes.
    std::string code(out, static_cast<std::size_t>(n));
    // Only codes that decode back to the same character are returned.
    if (Decode(code) != ch) return std::nullopt;
    return code;
}

}  // namespace tavelin
