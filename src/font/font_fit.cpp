/*
 * Measures how a chosen face fits a charset profile. SetCodesOf turns the codes a download draws
 * into Unicode characters, in image order, once per profile and charset. MeasureCoverage checks
 * those characters against the face's character map, and CheckFit renders the full image and walks
 * codes and glyphs in step, with the coverage's missing list as a cursor. ServesSet, FacesServing
 * and ServingFacesLine apply the coverage's consent threshold to the installed cell families.
 */
#include "font/font_fit.h"

#include <fmt/format.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "font/code_page.h"
#include "font/font_error.h"
#include "font/font_lookup.h"
#include "font/freetype_util.h"
#include "font/render_font_image.h"
#include "profiles/glyph_order.h"
#include "profiles/image_layout.h"

namespace tavelin {

// For example, three codes with count 2 give the first two, comma-separated, followed by ", ...";
// a code with no character shows only its hex.
std::string FirstCodes(std::span<const SetCode> codes, std::size_t count) {
    std::string list;
    for (std::size_t i = 0; i < std::min(count, codes.size()); ++i) {
        if (!list.empty()) list += ", ";
        list += CodeHex(codes[i]);
        if (codes[i].character) list += " (" + UnicodeName(*codes[i].character) + ")";
    }
    if (codes.size() > count) list += ", ...";
    return list;
}

bool IsPrintable(char32_t character) {
    const auto c = static_cast<UChar32>(character);
    // u_isgraph rejects spaces, so space separators are let in separately; controls and unassigned
    // code points fail.
    return u_isgraph(c) || u_charType(c) == U_SPACE_SEPARATOR;
}

bool IsPrivateUse(char32_t character) {
    return u_charType(static_cast<UChar32>(character)) == U_PRIVATE_USE_CHAR;
}

namespace {

// Double-byte passes come first, lead by lead and then trail by trail, and the single-byte codes
// follow, which is the image order. A code packs lead and trail, so lead 0xA4 with trail 0x40
// gives 0xA440.
std::vector<SetCode> ConvertCodes(const CharsetProfile& profile, std::uint8_t charset) {
    std::vector<SetCode> codes;
    // Only reserves capacity: the glyph count of the layout at the first cell size.
    codes.reserve(static_cast<std::size_t>(ImageLayoutOf(profile, kCellSizes[0]).Glyphs()));
    CodePage doubles(charset);
    for (const auto& pass : profile.Passes())
        for (int lead = pass.LeadFirst; lead <= pass.LeadLast; ++lead)
            for (int trail = pass.TrailFirst; trail <= pass.TrailLast; ++trail)
                if (LoopDrawsTrail(pass.Loop, trail))
                    codes.push_back({static_cast<std::uint16_t>(lead << 8 | trail), true,
                                     doubles.Decode(DoubleByteString(lead, trail))});
    // The single-byte pass draws in the default character set.
    CodePage singles(DEFAULT_CHARSET);
    const auto loop = profile.SingleBytePass;
    for (int code = 0; code <= LastSingleByteCode(loop); ++code)
        if (LoopDrawsCode(loop, code))
            codes.push_back({static_cast<std::uint16_t>(code), false,
                             singles.Decode(std::string(1, static_cast<char>(code)))});
    return codes;
}

}  // namespace

// The lock is held through the conversion, so callers racing on a new key convert it once. Entries
// are never removed, so the returned reference stays valid for the rest of the program.
const std::vector<SetCode>& SetCodesOf(const CharsetProfile& profile, std::uint8_t charset) {
    static std::mutex mutex;
    static std::map<std::pair<int, std::uint8_t>, std::unique_ptr<const std::vector<SetCode>>>
        converted;
    std::lock_guard lock(mutex);
    auto& slot = converted[{profile.Index, charset}];
    if (!slot) slot = std::make_unique<const std::vector<SetCode>>(ConvertCodes(profile, charset));
    return *slot;
}

// Every drawn code counts in codes. A code with no character, or with a private-use one, counts as
// unassigned. Non-printable characters count nowhere else, and only printable ones count as
// characters and can be missing, where glyph index 0 means missing.
Coverage MeasureCoverage(const CharsetProfile& profile, const ChosenFont& font) {
    const FontFile file = LocateFont(font.face, font.style.bold, font.style.italic);
    OpenedFace opened(file.path, file.index, font.face);
    FT_Face face = opened.get();
    // Selects the Unicode map only when FreeType picked no character map itself.
    if (!face->charmap) FT_Select_Charmap(face, FT_ENCODING_UNICODE);  // as the cell font does

    Coverage coverage;
    for (const SetCode& code : SetCodesOf(profile, font.charset)) {
        ++coverage.codes;
        if (!code.character || IsPrivateUse(*code.character)) {
            ++coverage.unassigned;
            continue;
        }
        if (!IsPrintable(*code.character)) continue;
        ++coverage.characters;
        if (FT_Get_Char_Index(face, *code.character) == 0) coverage.missing.push_back(code);
    }
    return coverage;
}

// Uses the first of the family's charsets, in the family's order, that the profile accepts. A
// family that cannot be read does not serve.
bool ServesSet(const CharsetProfile& profile, const CellFamily& family) {
    const auto accepted = profile.Accepted();
    const auto script = std::find_first_of(family.charsets.begin(), family.charsets.end(),
                                           accepted.begin(), accepted.end());
    if (script == family.charsets.end()) return false;
    try {
        return !MeasureCoverage(profile, ChosenFont{family.family, {}, *script, 0}).NeedsConsent();
    } catch (const FontError&) {
        return false;
    }
}

std::vector<std::string> FacesServing(const CharsetProfile& profile,
                                      std::span<const CellFamily> families) {
    std::vector<std::string> serving;
    for (const auto& family : families)
        if (ServesSet(profile, family)) serving.push_back(family.family);
    return serving;
}

std::string ServingFacesLine(const CharsetProfile& profile) {
    auto serving = FacesServing(profile, ListCellFamilies());
    // The profile's own default face leads where it is here.
    const std::string own = DefaultFaceName(profile);
    // std::rotate moves only the profile's own face to the front and keeps the rest in order, so
    // [A, B, C] with own C gives [C, A, B].
    const auto at = std::find(serving.begin(), serving.end(), own);
    if (at != serving.end()) std::rotate(serving.begin(), at, at + 1);
    if (serving.empty())
        return fmt::format("No face installed here serves {}; install a {} font.", profile.Name,
                           profile.Name);
    // Six serving faces give "A, B, C, D and 2 more".
    constexpr std::size_t kNamed = 4;
    std::string names;
    for (std::size_t i = 0; i < std::min(kNamed, serving.size()); ++i)
        names += (i ? ", " : "") + serving[i];
    if (serving.size() > kNamed) names += fmt::format(" and {} more", serving.size() - kNamed);
    return fmt::format("Faces here that serve {}: {}.", profile.Name, names);
}

// Coverage comes from the character map and clipping from the real rendering; a glyph can be both
// clipped and missing.
FitReport CheckFit(const CharsetProfile& profile, int cellSize, const ChosenFont& font,
                   Gauge& gauge, int threads) {
    FitReport report;
    report.cellSize = cellSize;
    report.coverage = MeasureCoverage(profile, font);
    const RenderResult rendered =
        RenderFontImage(profile, cellSize, font, gauge, threads, GlyphNotes::Keep);

    const auto& codes = SetCodesOf(profile, font.charset);
    auto missing = report.coverage.missing.begin();
    // Codes and rendered glyphs correspond index by index; the loop stops at the shorter of the
    // two lists.
    for (std::size_t i = 0; i < codes.size() && i < rendered.glyphs.size(); ++i) {
        const SetCode& code = codes[i];
        const GlyphDrawn& glyph = rendered.glyphs[i];
        if (glyph.lost.Total() > 0) report.clipped.push_back({code, glyph.lost});
        // The missing list is in image order too: skip what the face lacks.
        const bool lacked = missing != report.coverage.missing.end() &&
                            missing->code == code.code && missing->doubleByte == code.doubleByte;
        if (lacked) {
            ++missing;
            continue;
        }
        // A space is blank by design.
        if (code.character && !IsPrivateUse(*code.character) &&
            u_isgraph(static_cast<UChar32>(*code.character)) && !glyph.inked)
            report.empty.push_back(code);
    }
    // stable_sort keeps image order among glyphs that lost the same amount of ink.
    std::stable_sort(report.clipped.begin(), report.clipped.end(),
                     [](const ClippedGlyph& a, const ClippedGlyph& b) {
                         return a.lost.Total() > b.lost.Total();
                     });
    return report;
}

}  // namespace tavelin
