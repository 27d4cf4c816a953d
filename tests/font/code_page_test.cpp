#include "font/code_page.h"

#include <gtest/gtest.h>

#include "profiles/charset_profiles.h"

namespace tavelin {
namespace {

struct DecodeCase {
    std::uint8_t charset;
    std::string bytes;
    char32_t expected;  // 0: no character
};

TEST(CodePage, DecodesEachSetsCodesAndRefusesUnassignedOnes) {
    const DecodeCase cases[] = {
        {CHINESEBIG5_CHARSET, "\xA4\x40", 0x4E00},  // 一
        {CHINESEBIG5_CHARSET, "\xA3\xE1", 0x20AC},  // the euro sign of Windows Big5
        {CHINESEBIG5_CHARSET, "\xA3\xC0", 0},       // unassigned
        {CHINESEBIG5_CHARSET, "\xF9\xD6", 0x7881},  // Windows extension row: 碁
        {GB2312_CHARSET, "\xB0\xA1", 0x554A},       // 啊
        {GB2312_CHARSET, "\xF7\xFE", 0x9F44},       // last hanzi of GB2312: 齄
        {SHIFTJIS_CHARSET, "\x88\x9F", 0x4E9C},     // 亜
        {SHIFTJIS_CHARSET, "\x81\x7F", 0},          // no character at trail 0x7F
        {SHIFTJIS_CHARSET, "\x5C", 0x5C},           // backslash, not the yen sign
        {SHIFTJIS_CHARSET, "\xB1", 0xFF71},         // half-width katakana ｱ
        {HANGEUL_CHARSET, "\xB0\xA1", 0xAC00},      // 가
        {JOHAB_CHARSET, "\xB0\xA1", 0xAC00},        // still a KS X 1001 code
        {HANGEUL_CHARSET, "\xA1\xA1", 0x3000},      // ideographic space
        {DEFAULT_CHARSET, "A", 'A'},
        {DEFAULT_CHARSET, "\x7F", 0x7F},
        {DEFAULT_CHARSET, "\xA1", 0xFF61},  // kana from 0xA1 ...
        {DEFAULT_CHARSET, "\xDF", 0xFF9F},  // ... to 0xDF
        {DEFAULT_CHARSET, "\xA0", 0},
        {DEFAULT_CHARSET, "\x80", 0},
        {DEFAULT_CHARSET, "\xE0", 0},
        {DEFAULT_CHARSET, "AB", 0},
        {CHINESEBIG5_CHARSET, "AB", 0},  // two characters are not one code
        {CHINESEBIG5_CHARSET, "", 0},
    };
    for (const auto& c : cases) {
        CodePage page(c.charset);
        auto got = page.Decode(c.bytes);
        if (c.expected == 0)
            EXPECT_FALSE(got) << int(c.charset) << " " << c.bytes << " gave U+" << std::hex
                              << static_cast<unsigned>(got.value_or(0));
        else
            EXPECT_EQ(got.value_or(0), c.expected) << int(c.charset) << " " << c.bytes;
    }
}

TEST(CodePage, DecodesWholeStringsToUtf8) {
    EXPECT_EQ(DecodeToUtf8(CHINESEBIG5_CHARSET, "\xB2\xD3\xA9\xFA\xC5\xE9"), "細明體");
    EXPECT_EQ(DecodeToUtf8(GB2312_CHARSET, "\xD0\xC2\xCB\xCE\xCC\xE5"), "新宋体");
}

}  // namespace
}  // namespace tavelin
