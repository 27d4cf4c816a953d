// The Windows character sets a font supports.
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <fontconfig/fcfreetype.h>
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <array>

#include "font/font_catalog.h"
#include "font/font_error.h"
#include "font/font_lookup.h"
#include "font/fontconfig_lock.h"
#include "font/freetype_util.h"

namespace tavelin {

namespace {

// Pairs each offered script with the OS/2 code-page bit that claims it and, where there is one,
// the fontconfig language whose coverage can stand in for that bit; an empty fcLang means only the
// bit can select the set.
struct ScriptSource {
    Script script;
    int codePageBit;          // in OS/2 ulCodePageRange1
    std::string_view fcLang;  // fontconfig language, where one stands for the set
};

// CJK sets in the order a chooser lists them, Western last.
constexpr std::array<ScriptSource, 6> kScripts = {{
    {{CHINESEBIG5_CHARSET, "big5", "Chinese Traditional (Big5)"}, 20, "zh-tw"},
    {{GB2312_CHARSET, "gb2312", "Chinese Simplified (GB2312)"}, 18, "zh-cn"},
    {{SHIFTJIS_CHARSET, "shiftjis", "Japanese (Shift-JIS)"}, 17, "ja"},
    {{HANGEUL_CHARSET, "hangeul", "Korean (Hangeul)"}, 19, "ko"},
    {{JOHAB_CHARSET, "johab", "Korean (Johab)"}, 21, ""},
    {{ANSI_CHARSET, "western", "Western"}, 0, ""},
}};

// Built once during static initialisation, so Scripts, ScriptOf and ScriptNamed hand out spans and
// pointers into one array that lives as long as the program, in kScripts order.
const std::array<Script, kScripts.size()> kScriptList = [] {
    std::array<Script, kScripts.size()> list{};
    for (std::size_t i = 0; i < kScripts.size(); ++i) list[i] = kScripts[i].script;
    return list;
}();

// Only FcLangEqual counts, so a font that covers zh-cn but not zh-tw does not count for zh-tw.
bool HasLang(FcPattern* pattern, std::string_view lang) {
    FcLangSet* langs = nullptr;
    if (FcPatternGetLangSet(pattern, FC_LANG, 0, &langs) != FcResultMatch) return false;
    // Copied because fontconfig wants a NUL-terminated string and a string_view need not be one.
    std::string l(lang);
    return FcLangSetHasLang(langs, reinterpret_cast<const FcChar8*>(l.c_str())) == FcLangEqual;
}

}  // namespace

std::span<const Script> Scripts() {
    return kScriptList;
}

// A linear scan over the six entries; a charset outside the table gives null.
const Script* ScriptOf(std::uint8_t charset) {
    for (const auto& s : kScriptList)
        if (s.charset == charset) return &s;
    return nullptr;
}

const Script* ScriptNamed(std::string_view name) {
    for (const auto& s : kScriptList)
        if (s.name == name) return &s;
    return nullptr;
}

// The OS/2 code-page bits decide first, and fontconfig's language coverage is asked only when no
// CJK bit is set. Western is added last when bit 0 is set or nothing else was found, so the result
// always holds at least one set. For example, bits 17 and 0 set give {SHIFTJIS_CHARSET,
// ANSI_CHARSET}.
std::vector<std::uint8_t> SupportedCharsets(std::string_view familyOrFile) {
    FontFile file = LocateFont(familyOrFile);
    OpenedFace opened(file.path, file.index, familyOrFile);
    FT_Face face = opened.get();

    std::vector<std::uint8_t> sets;
    unsigned long bits = 0;
    auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    // A table with version 0xFFFF, or version 0 (which has no code-page range), is read as setting
    // no bits.
    if (os2 && os2->version != 0xFFFFu && os2->version >= 1) bits = os2->ulCodePageRange1;
    for (const auto& s : kScripts)
        if (s.script.charset != ANSI_CHARSET && (bits >> s.codePageBit) & 1)
            sets.push_back(s.script.charset);
    if (sets.empty()) {
        // No code-page bits: what the font covers, as fontconfig judges it.
        auto lock = LockFontconfig();
        // FcFreeTypeQueryFace may return null; the loop checks the pointer for each entry, and
        // then sets stays empty.
        std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> pattern(
            FcFreeTypeQueryFace(face, reinterpret_cast<const FcChar8*>(file.path.c_str()),
                                static_cast<unsigned>(file.index), nullptr),
            FcPatternDestroy);
        for (const auto& s : kScripts)
            if (pattern && !s.fcLang.empty() && HasLang(pattern.get(), s.fcLang))
                sets.push_back(s.script.charset);
    }
    if ((bits & 1) || sets.empty()) sets.push_back(ANSI_CHARSET);
    opened.CheckUnchanged();
    return sets;
}

// The profile's own order decides: its first accepted charset that the font supports wins.
// Otherwise the font's first supported set is used, and an empty list gives ANSI_CHARSET.
std::uint8_t DefaultCharset(const CharsetProfile& profile,
                            std::span<const std::uint8_t> supported) {
    for (auto own : profile.Accepted())
        if (std::find(supported.begin(), supported.end(), own) != supported.end()) return own;
    return supported.empty() ? std::uint8_t{ANSI_CHARSET} : supported.front();
}

}  // namespace tavelin
