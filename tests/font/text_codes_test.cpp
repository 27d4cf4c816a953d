#include "font/text_codes.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

#include "font/font_fit.h"

namespace tavelin {
namespace {

struct CodeCase {
    int profile;
    std::uint8_t charset;
    std::string text;  // one character, UTF-8
    std::string code;  // hex as a download holds it; empty: not in the set
    bool fullWidth;
};

TEST(TextCodes, EachCharacterTakesTheCodeAProgramSendsWhereTheDownloadDrawsIt) {
    const CodeCase cases[] = {
        {0, CHINESEBIG5_CHARSET, "永", "A5C3", true},
        {0, CHINESEBIG5_CHARSET, "A", "41", false},
        {0, CHINESEBIG5_CHARSET, "\n", "0A", false},
        // Both A2CC and A451 read as 十; a Windows program sends A451.
        {0, CHINESEBIG5_CHARSET, "\xE5\x8D\x81", "A451", true},
        {0, CHINESEBIG5_CHARSET, "é", "", false},  // no Big5 code: a half-width frame
        {0, CHINESEBIG5_CHARSET, "한", "", true},
        {0, CHINESEBIG5_CHARSET, "ｱ", "", false},  // the Big5 single bytes are ASCII only
        {1, GB2312_CHARSET, "啊", "B0A1", true},
        {1, GB2312_CHARSET, "丂", "", true},  // GBK 8140: no pass of GB2312 draws it
        {2, SHIFTJIS_CHARSET, "あ", "82A0", true},
        {2, SHIFTJIS_CHARSET, "ｱ", "B1", false},  // half-width katakana: a single byte
        // The single-byte pass reads ASCII; the Shift-JIS converter swaps 1A, 1C and 7F.
        {2, SHIFTJIS_CHARSET, "\x7F", "7F", false},
        {2, SHIFTJIS_CHARSET, "\x1A", "1A", false},
        {2, SHIFTJIS_CHARSET, "ⅰ", "FA40", true},  // not the NEC duplicate EEEF
        // ICU falls back from this Private Use character to 8782, which reads as another one.
        {2, SHIFTJIS_CHARSET, "\xEF\xA1\xAF", "", false},
        {3, HANGEUL_CHARSET, "가", "B0A1", true},
        {3, JOHAB_CHARSET, "가", "B0A1", true},  // still the KS X 1001 code
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text + " in profile " + std::to_string(c.profile));
        const auto chars = TextCodes(ProfileByIndex(c.profile), c.charset, c.text);
        ASSERT_EQ(chars.size(), 1u);
        EXPECT_EQ(chars[0].code ? CodeHex(*chars[0].code) : "", c.code);
        EXPECT_EQ(chars[0].FullWidth(), c.fullWidth);
        if (chars[0].code) {
            EXPECT_EQ(chars[0].code->character, chars[0].ch);
        }
    }
}

std::string Utf8(char32_t ch) {
    if (ch < 0x80) return {char(ch)};
    if (ch < 0x800) return {char(0xC0 | ch >> 6), char(0x80 | (ch & 0x3F))};
    if (ch < 0x10000)
        return {char(0xE0 | ch >> 12), char(0x80 | (ch >> 6 & 0x3F)), char(0x80 | (ch & 0x3F))};
    return {char(0xF0 | ch >> 18), char(0x80 | (ch >> 12 & 0x3F)), char(0x80 | (ch >> 6 & 0x3F)),
            char(0x80 | (ch & 0x3F))};
}

TEST(TextCodes, EveryCharacterOfTheImageGetsACodeThatReadsBackAsIt) {
    for (int p = 0; p < 4; ++p) {
        const auto& profile = ProfileByIndex(p);
        const std::uint8_t charset = profile.Accepted().front();
        SCOPED_TRACE(profile.Name);
        std::map<std::pair<std::uint16_t, bool>, char32_t> image;
        std::string text;
        for (const SetCode& code : SetCodesOf(profile, charset)) {
            if (!code.character || !IsPrintable(*code.character) || IsPrivateUse(*code.character))
                continue;
            image[{code.code, code.doubleByte}] = *code.character;
            text += Utf8(*code.character);
        }
        int wrong = 0;
        for (const TextChar& c : TextCodes(profile, charset, text)) {
            const bool readsBack = c.code && image.count({c.code->code, c.code->doubleByte}) &&
                                   image.at({c.code->code, c.code->doubleByte}) == c.ch;
            if (!readsBack && ++wrong <= 5)
                ADD_FAILURE() << CharacterName(c.ch) << " got "
                              << (c.code ? CodeHex(*c.code) : "no code");
        }
        EXPECT_EQ(wrong, 0);
    }
}

TEST(TextCodes, TextThatIsNotUtf8IsRefusedOrReplaced) {
    const auto& big5 = ProfileByIndex(0);
    try {
        TextCodes(big5, CHINESEBIG5_CHARSET,
                  "ab\xFF"
                  "c");
        ADD_FAILURE() << "no error";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "the text is not UTF-8 at byte 2");
    }
    const auto chars = TextCodes(big5, CHINESEBIG5_CHARSET, "a\xE4\xB8z", BadUtf8::Replace);
    ASSERT_EQ(chars.size(), 3u);
    EXPECT_EQ(chars[1].ch, U'\uFFFD');
    EXPECT_FALSE(chars[1].code);
    EXPECT_EQ(chars[2].ch, U'z');
}

TEST(TextCodes, CharactersAreNamedByCodePointAndShownWhenPrintable) {
    EXPECT_EQ(CharacterName(U'中'), "U+4E2D '中'");
    EXPECT_EQ(CharacterName(U'\a'), "U+0007");
    EXPECT_EQ(CharacterName(U'\U00020000'), "U+20000 '\xF0\xA0\x80\x80'");
    EXPECT_EQ(UnicodeName(U'中'), "U+4E2D");
}

}  // namespace
}  // namespace tavelin
