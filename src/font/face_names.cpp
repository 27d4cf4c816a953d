// Free stand-ins for the Windows faces users and the profiles name.
#include <array>

#include "font/code_page.h"
#include "font/font_catalog.h"
#include "font/font_lookup.h"

namespace tavelin {

namespace {

// Pairs a Windows face name with the free family used in its place when the Windows face is not
// installed.
struct Counterpart {
    std::string_view windowsFace;
    std::string_view freeFamily;
};

// Windows faces by their English and their own names.
constexpr std::array<Counterpart, 16> kCounterparts = {{
    {"MingLiU", "AR PL UMing TW"},
    {"\xE7\xB4\xB0\xE6\x98\x8E\xE9\xAB\x94", "AR PL UMing TW"},  // 細明體
    {"PMingLiU", "AR PL UMing TW"},
    {"\xE6\x96\xB0\xE7\xB4\xB0\xE6\x98\x8E\xE9\xAB\x94", "AR PL UMing TW"},  // 新細明體
    {"NSimSun", "AR PL UMing CN"},
    {"\xE6\x96\xB0\xE5\xAE\x8B\xE4\xBD\x93", "AR PL UMing CN"},  // 新宋体
    {"SimSun", "AR PL UMing CN"},
    {"\xE5\xAE\x8B\xE4\xBD\x93", "AR PL UMing CN"},  // 宋体
    {"MS Mincho", "IPAMincho"},
    {"\xEF\xBC\xAD\xEF\xBC\xB3 \xE6\x98\x8E\xE6\x9C\x9D", "IPAMincho"},  // ＭＳ 明朝
    {"MS Gothic", "IPAGothic"},
    {"\xEF\xBC\xAD\xEF\xBC\xB3 \xE3\x82\xB4\xE3\x82\xB7\xE3\x83\x83\xE3\x82\xAF",
     "IPAGothic"},  // ＭＳ ゴシック
    {"Batang", "UnBatang"},
    {"\xEB\xB0\x94\xED\x83\x95", "UnBatang"},  // 바탕
    {"Gulim", "UnDotum"},
    {"\xEA\xB5\xB4\xEB\xA6\xBC", "UnDotum"},  // 굴림
}};

}  // namespace

// Empty names, names that look like a font file and installed families pass through unchanged;
// only other names are looked up in the table, the first FamilyNamesEqual match winning, and names
// not in the table come back as given.
std::string ResolveWindowsFace(std::string_view face) {
    if (face.empty() || LooksLikeFontFile(face) || FamilyInstalled(face)) return std::string(face);
    for (const auto& c : kCounterparts)
        if (FamilyNamesEqual(c.windowsFace, face)) return std::string(c.freeFamily);
    return std::string(face);
}

std::string DefaultFaceText(const CharsetProfile& profile) {
    if (profile.DefaultFace.empty()) return {};
    // The face bytes are in the profile's own encoding, so they are decoded with its first
    // accepted set; front() needs Accepted() to hold at least one set.
    return DecodeToUtf8(profile.Accepted().front(), profile.DefaultFace);
}

std::string DefaultFaceName(const CharsetProfile& profile) {
    std::string text = DefaultFaceText(profile);
    // An empty decoded name, whether from no default face or a failed decode, is returned as it is
    // instead of being resolved.
    return text.empty() ? text : ResolveWindowsFace(text);
}

}  // namespace tavelin
