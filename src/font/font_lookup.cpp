/*
 * Turns a user's font name into a face file. LocateFont takes a path as given, or else asks
 * fontconfig under its lock for the closest face of an installed family, and accepts the match
 * only when its family name equals the one asked for. ReadFace then opens the file to learn the
 * bold and italic state the face itself has, rather than the state that was requested.
 */
#include "font/font_lookup.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <array>
#include <cctype>
#include <memory>

#include "font/font_error.h"
#include "font/font_source.h"
#include "font/fontconfig_lock.h"
#include "font/freetype_util.h"

namespace tavelin {

// "fonts/x" and "Sans.TTF" count as files, while "Sans" and "Sans 1.5" (extension "5") do not.
bool LooksLikeFontFile(std::string_view face) {
    if (face.find('/') != std::string_view::npos) return true;
    auto dot = face.rfind('.');
    if (dot == std::string_view::npos) return false;
    std::string ext(face.substr(dot + 1));
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    constexpr std::array<std::string_view, 6> kExtensions = {"ttf", "ttc", "otf",
                                                             "otc", "pfb", "pfa"};
    return std::find(kExtensions.begin(), kExtensions.end(), ext) != kExtensions.end();
}

namespace {

// The face's own family and style, as the font file states them; fontconfig's match reports the
// style it was asked for when it would synthesise it.
FontFile ReadFace(const std::string& path, int index, std::string family) {
    // Errors name the family when there is one, otherwise the path.
    OpenedFace opened(path, index, family.empty() ? path : family);
    FT_Face face = opened.get();
    bool bold = (face->style_flags & FT_STYLE_FLAG_BOLD) != 0;
    // Bold when either FreeType's style flag is set or the OS/2 weight class is 600 or more.
    if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
        os2 && os2->version != 0xFFFFu)
        bold = bold || os2->usWeightClass >= 600;
    // FreeType may leave family_name null, and then the path serves as the family.
    if (family.empty()) family = face->family_name ? face->family_name : path;
    return FontFile{path, index, std::move(family), bold,
                    (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0};
}

}  // namespace

// Skips only ' ' blanks and lowercases byte by byte, with -1 marking the end, so "DejaVu Sans"
// equals "dejavusans". Strings that match until one ends and then carry only blanks are equal.
bool FamilyNamesEqual(std::string_view a, std::string_view b) {
    auto next = [](std::string_view s, std::size_t& i) {
        while (i < s.size() && s[i] == ' ') ++i;
        return i < s.size() ? std::tolower(static_cast<unsigned char>(s[i++])) : -1;
    };
    std::size_t i = 0, j = 0;
    for (;;) {
        int ca = next(a, i), cb = next(b, j);
        if (ca != cb) return false;
        if (ca < 0) return true;
    }
}

namespace {

using PatternPtr = std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)>;

// The best face of the family for the style, or nothing when the family is not installed.
PatternPtr MatchFamily(std::string_view family, bool bold, bool italic) {
    std::string name(family);
    PatternPtr pattern(FcPatternCreate(), FcPatternDestroy);
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
    FcPatternAddInteger(pattern.get(), FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern.get(), FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    // The configuration and default substitutions run before FcFontMatch, as fontconfig's matching
    // expects.
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    PatternPtr match(FcFontMatch(nullptr, pattern.get(), &result), FcPatternDestroy);
    if (!match) return match;
    // fontconfig always finds something; only the family itself will do.
    FcChar8* found = nullptr;
    // Every family value of the match is checked, since a face can carry several names, for
    // example in several languages.
    for (int i = 0; FcPatternGetString(match.get(), FC_FAMILY, i, &found) == FcResultMatch; ++i)
        if (FamilyNamesEqual(reinterpret_cast<const char*>(found), name)) return match;
    return PatternPtr(nullptr, FcPatternDestroy);
}

}  // namespace

FontFile LocateFont(std::string_view familyOrFile, bool bold, bool italic) {
    if (familyOrFile.empty()) throw FontError("no font given: name an installed family or a file");
    // A file is read at index 0, and the requested bold and italic are ignored.
    if (LooksLikeFontFile(familyOrFile)) return ReadFace(std::string(familyOrFile), 0, {});

    auto lock = LockFontconfig();
    auto match = MatchFamily(familyOrFile, bold, italic);
    if (!match)
        throw FontError("no font family named \"" + std::string(familyOrFile) +
                        "\" is installed (fc-list : family lists the installed ones)");
    FcChar8* file = nullptr;
    int index = 0;
    FcPatternGetString(match.get(), FC_FILE, 0, &file);
    FcPatternGetInteger(match.get(), FC_INDEX, 0, &index);
    if (!file)
        throw FontError("fontconfig names no file for the family \"" + std::string(familyOrFile) +
                        "\"; run fc-cache -f");
    // Copied out of the match before the lock is released; reading the file needs no fontconfig.
    std::string path = reinterpret_cast<const char*>(file);
    lock.unlock();
    return ReadFace(path, index, std::string(familyOrFile));
}

bool FamilyInstalled(std::string_view family) {
    auto lock = LockFontconfig();
    // Asks for upright regular; any face of the family makes it installed.
    return static_cast<bool>(MatchFamily(family, false, false));
}

}  // namespace tavelin
