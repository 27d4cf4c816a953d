// Installed families a dot-matrix cell can use.
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <optional>
#include <span>

#include "font/font_catalog.h"
#include "font/font_error.h"
#include "font/fontconfig_lock.h"
#include "font/freetype_util.h"

namespace tavelin {

namespace {

// Gathers what is known about one family across all of its faces; the flags are ORed together, so
// one fixed-pitch or CJK face is enough to mark the whole family.
struct FamilyFaces {
    std::vector<std::string> styles;
    bool fixedSpacing = false;
    bool cjk = false;
    std::string file;  // the face nearest to regular, for the advance check
    int index = 0;
    // A face's distance from upright regular. It starts far above any real distance, so the first
    // face that has a file always takes the slot.
    int distance = 1 << 30;
};

// The name in English where the font gives one, else its first.
std::string PreferredString(FcPattern* p, const char* object, const char* langObject) {
    // FC_FAMILYLANG entry i labels FC_FAMILY entry i (and the same holds for the style pair), so
    // both lists are walked by one index. The function falls back to entry 0 and returns an empty
    // string when there is no value, which the caller then skips.
    FcChar8* value = nullptr;
    FcChar8* lang = nullptr;
    for (int i = 0; FcPatternGetString(p, object, i, &value) == FcResultMatch; ++i)
        if (FcPatternGetString(p, langObject, i, &lang) == FcResultMatch &&
            std::string_view(reinterpret_cast<const char*>(lang)) == "en")
            return reinterpret_cast<const char*>(value);
    if (FcPatternGetString(p, object, 0, &value) == FcResultMatch)
        return reinterpret_cast<const char*>(value);
    return {};
}

bool CoversCjk(FcPattern* p) {
    FcLangSet* langs = nullptr;
    if (FcPatternGetLangSet(p, FC_LANG, 0, &langs) != FcResultMatch) return false;
    for (const char* lang : {"zh-tw", "zh-cn", "ja", "ko"})
        if (FcLangSetHasLang(langs, reinterpret_cast<const FcChar8*>(lang)) == FcLangEqual)
            return true;
    return false;
}

// Whether the characters the face has of these share one advance; nullopt when it has fewer
// than two of them.
std::optional<bool> ShareAdvance(FT_Face face, std::span<const char32_t> probe) {
    // Advances are read with FT_LOAD_NO_SCALE, in font units, so the comparison does not depend on
    // any size. Characters the face lacks, or whose advance cannot be read, are skipped and not
    // counted. For example, three ideographs at 1000, 1000 and 1024 give false, and only one
    // present gives nullopt.
    FT_Fixed first = 0;
    int found = 0;
    bool same = true;
    for (char32_t ch : probe) {
        FT_UInt gi = FT_Get_Char_Index(face, ch);
        FT_Fixed advance = 0;
        if (!gi || FT_Get_Advance(face, gi, FT_LOAD_NO_SCALE, &advance)) continue;
        if (found++ == 0) first = advance;
        same = same && advance == first;
    }
    if (found < 2) return std::nullopt;
    return same;
}

// fontconfig marks few CJK fonts monospaced; what a cell needs is that the ideographs (the
// Hangul syllables in a face without them) all take one advance. Kana may be wider.
bool IdeographsShareAdvance(const std::string& path, int index) {
    constexpr std::array<char32_t, 6> kIdeographs = {0x4E00, 0x570B, 0x56FD,
                                                     0x6C38, 0x9F8D, 0x9F98};
    constexpr std::array<char32_t, 3> kHangul = {0xAC00, 0xD55C, 0xD7A3};
    try {
        OpenedFace opened(path, index, path);
        FT_Face face = opened.get();
        if (auto han = ShareAdvance(face, kIdeographs)) return *han;
        // Hangul is tried only when fewer than two ideographs could be measured; a face with
        // neither is rejected.
        return ShareAdvance(face, kHangul).value_or(false);
    } catch (const FontError&) {
        // A face that cannot be opened is not offered as a cell family.
        return false;
    }
}

}  // namespace

// Lists the scalable families that fit a cell: those fontconfig marks fixed-pitch, plus CJK
// families whose ideographs share one advance. Each comes with its styles and the charsets
// SupportedCharsets finds for it, sorted by the map's byte-wise name order.
std::vector<CellFamily> ListCellFamilies() {
    std::map<std::string, FamilyFaces> families;
    {
        auto lock = LockFontconfig();
        std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> pattern(
            FcPatternBuild(nullptr, FC_SCALABLE, FcTypeBool, FcTrue, nullptr), FcPatternDestroy);
        std::unique_ptr<FcObjectSet, decltype(&FcObjectSetDestroy)> objects(
            FcObjectSetBuild(FC_FAMILY, FC_FAMILYLANG, FC_STYLE, FC_STYLELANG, FC_SPACING, FC_FILE,
                             FC_INDEX, FC_LANG, FC_WEIGHT, FC_SLANT, nullptr),
            FcObjectSetDestroy);
        std::unique_ptr<FcFontSet, decltype(&FcFontSetDestroy)> set(
            FcFontList(nullptr, pattern.get(), objects.get()), FcFontSetDestroy);
        // FcFontList may return null, which yields an empty list.
        for (int i = 0; set && i < set->nfont; ++i) {
            FcPattern* p = set->fonts[i];
            std::string family = PreferredString(p, FC_FAMILY, FC_FAMILYLANG);
            if (family.empty()) continue;
            // operator[] creates the family's entry the first time any of its faces is seen.
            auto& f = families[family];
            std::string style = PreferredString(p, FC_STYLE, FC_STYLELANG);
            if (!style.empty() &&
                std::find(f.styles.begin(), f.styles.end(), style) == f.styles.end())
                f.styles.push_back(style);
            // These defaults stay in place when a pattern lacks the property, so a face with no
            // spacing counts as proportional.
            int spacing = FC_PROPORTIONAL, weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN,
                index = 0;
            FcPatternGetInteger(p, FC_SPACING, 0, &spacing);
            FcPatternGetInteger(p, FC_WEIGHT, 0, &weight);
            FcPatternGetInteger(p, FC_SLANT, 0, &slant);
            FcPatternGetInteger(p, FC_INDEX, 0, &index);
            f.fixedSpacing |= spacing == FC_MONO || spacing == FC_DUAL || spacing == FC_CHARCELL;
            f.cjk |= CoversCjk(p);
            FcChar8* file = nullptr;
            // With fontconfig's constants, Regular gives 0, Italic gives 100 and Bold gives
            // |200-80| = 120, so regular wins, then italic over bold. A tie keeps the face listed
            // first because the test is strict.
            int distance = std::abs(weight - FC_WEIGHT_REGULAR) + slant;
            if (FcPatternGetString(p, FC_FILE, 0, &file) == FcResultMatch &&
                distance < f.distance) {
                f.file = reinterpret_cast<const char*>(file);
                f.index = index;
                f.distance = distance;
            }
        }
    }
    std::vector<CellFamily> list;
    for (auto& [name, faces] : families) {
        // Proportional families pass only as CJK with a shared advance; the advance is checked on
        // the face chosen above.
        if (!faces.fixedSpacing && !(faces.cjk && IdeographsShareAdvance(faces.file, faces.index)))
            continue;
        std::vector<std::uint8_t> charsets;
        try {
            // Resolved again by family name, so the charsets come from LocateFont's upright
            // regular match, not necessarily from faces.file.
            charsets = SupportedCharsets(name);
        } catch (const FontError&) {
            continue;  // listed by fontconfig but unreadable: nothing a user could render with
        }
        list.push_back({name, std::move(faces.styles), std::move(charsets)});
    }
    return list;
}

}  // namespace tavelin
