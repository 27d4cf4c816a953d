// GNU Unifont drawn at 16 dots must give, bit for bit, the bitmaps its own hex source lists:
// an oracle nobody here wrote, for the drawing, the placement, the packing and the code pages.
#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "font/glyph_operations.h"
#include "profiles/charset_profiles.h"
#include "profiles/font_image.h"
#include "render_test_support.h"

namespace tavelin {
namespace {

// unifont.hex: "XXXX:" then 32 hex digits (8 x 16) or 64 (16 x 16), rows top down.
std::map<char32_t, std::vector<std::uint8_t>> LoadHex(const std::vector<char32_t>& wanted) {
    std::map<char32_t, std::vector<std::uint8_t>> glyphs;
    std::ifstream in("/usr/share/unifont/unifont.hex");
    std::string line;
    while (std::getline(in, line)) {
        auto colon = line.find(':');
        auto code = static_cast<char32_t>(std::stoul(line.substr(0, colon), nullptr, 16));
        if (std::find(wanted.begin(), wanted.end(), code) == wanted.end()) continue;
        std::vector<std::uint8_t> bytes;
        for (std::size_t i = colon + 1; i + 1 < line.size() + 1 && i + 2 <= line.size(); i += 2)
            bytes.push_back(static_cast<std::uint8_t>(std::stoul(line.substr(i, 2), nullptr, 16)));
        glyphs[code] = bytes;
    }
    return glyphs;
}

// The hex glyph as a cell of the given width: an 8-wide glyph in a 16-dot cell keeps the
// left byte of each row.
std::vector<std::uint8_t> AsCell(const std::vector<std::uint8_t>& hex, int width) {
    int hexRowBytes = static_cast<int>(hex.size()) / 16, rowBytes = width / 8;
    std::vector<std::uint8_t> cell(static_cast<std::size_t>(rowBytes * 16), 0);
    for (int y = 0; y < 16; ++y)
        for (int b = 0; b < std::min(rowBytes, hexRowBytes); ++b)
            cell[static_cast<std::size_t>(y * rowBytes + b)] =
                hex[static_cast<std::size_t>(y * hexRowBytes + b)];
    return cell;
}

struct OracleCase {
    int profile;
    std::string bytes;  // the code as the image draws it
    char32_t expected;  // what the character set says it is (as Python's codecs decode it)
};

TEST(UnifontOracle, GlyphsOfEveryProfileMatchTheHexSource) {
    const OracleCase cases[] = {
        {0, "\xA4\x40", U'一'},     {0, "\xA4\x7E", U'才'}, {0, "\xA4\xA1", U'丑'},
        {0, "\xC6\x7E", U'籲'},     {0, "\xC9\x40", U'乂'}, {0, "\xF9\xD5", U'龘'},
        {0, "\xA1\x40", U'\u3000'}, {0, "\xB0\xEA", U'國'}, {1, "\xB0\xA1", U'啊'},
        {1, "\xD6\xD0", U'中'},     {1, "\xF7\xFE", U'齄'}, {1, "\xA4\xA2", U'あ'},
        {2, "\x88\x9F", U'亜'},     {2, "\x93\xFA", U'日'}, {2, "\x82\xA0", U'あ'},
        {2, "\xEA\xA4", U'熙'},     {2, "\x83\x41", U'ア'}, {3, "\xB0\xA1", U'가'},
        {3, "\xC8\xFE", U'힝'},     {3, "\xCA\xA1", U'伽'}, {3, "\xFD\xFE", U'詰'},
    };
    const std::pair<std::string, char32_t> singles[] = {
        {"A", U'A'}, {"z", U'z'},    {"0", U'0'},    {"~", U'~'},    {"\\", U'\\'},
        {"@", U'@'}, {"\xA1", U'｡'}, {"\xB1", U'ｱ'}, {"\xDF", U'ﾟ'},
    };
    std::vector<char32_t> wanted;
    for (const auto& c : cases) wanted.push_back(c.expected);
    for (const auto& s : singles) wanted.push_back(s.second);
    auto hex = LoadHex(wanted);
    for (char32_t ch : wanted)
        ASSERT_TRUE(hex.count(ch))
            << "unifont.hex (package unifont) lacks U+" << std::hex << static_cast<unsigned>(ch);

    for (const auto& c : cases) {
        const auto& p = ProfileByIndex(c.profile);
        auto font = test::Font(test::kUnifont, p.Accepted()[0]);
        auto lead = static_cast<std::uint8_t>(c.bytes[0]),
             trail = static_cast<std::uint8_t>(c.bytes[1]);
        FontImage image;
        Gauge gauge;
        AddDoubleByteGlyphs(image, lead, trail, lead, trail, 16, font, gauge);
        auto want = AsCell(hex[c.expected], 16);
        EXPECT_TRUE(
            std::equal(want.begin(), want.end(), image.Bytes().begin(), image.Bytes().end()))
            << p.Name << " " << std::hex << int(lead) << int(trail);
    }
    // The single-byte operations: code 0x41 is glyph 0x41 and kana follow code 0x7F.
    FontImage kana;
    Gauge gauge;
    AddKanaGlyphs(kana, 16, test::Font(test::kUnifont, SHIFTJIS_CHARSET), gauge);
    for (const auto& [bytes, ch] : singles) {
        int code = static_cast<std::uint8_t>(bytes[0]);
        int index = code < 0x80 ? code : code - 32;
        auto got = kana.Bytes().subspan(static_cast<std::size_t>(index * 16), 16);
        auto want = AsCell(hex[ch], 8);
        EXPECT_TRUE(std::equal(want.begin(), want.end(), got.begin(), got.end())) << bytes;
    }
}

}  // namespace
}  // namespace tavelin
