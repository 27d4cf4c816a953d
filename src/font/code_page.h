#pragma once
// What character the bytes of a code stand for in a Windows character set.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct UConverter;

namespace tavelin {

// The ICU converter of a double-byte Windows character set; nullptr for any other set.
// The Korean codes are KS X 1001 codes whether the font is Hangeul or Johab.
const char* ConverterNameOf(std::uint8_t charset);

// A whole byte string of a double-byte set as UTF-8; what maps to nothing becomes U+FFFD.
std::string DecodeToUtf8(std::uint8_t charset, std::string_view bytes);

class CodePage {
  public:
    // Throws std::runtime_error when ICU cannot open the converter.
    explicit CodePage(std::uint8_t charset);
    ~CodePage();
    CodePage(const CodePage&) = delete;
    CodePage& operator=(const CodePage&) = delete;

    std::uint8_t Charset() const { return charset_; }

    // The one character a one- or two-byte code stands for; nullopt when the set assigns none
    // (or the bytes make two characters). Sets without a converter take single bytes only:
    // 0-127 as ASCII and 0xA1-0xDF as the JIS X 0201 half-width katakana.
    // Not thread-safe: one CodePage per thread.
    std::optional<char32_t> Decode(std::string_view bytes);
    // The code a character has in the set, one or two bytes; nullopt when the set has none
    // (a best-fit substitute, or a code that reads back as another character, does not count).
    // Not thread-safe either.
    std::optional<std::string> Encode(char32_t ch);

  private:
    std::uint8_t charset_;
    UConverter* converter_ = nullptr;
};

}  // namespace tavelin
