#pragma once
// Which codes a pass draws, in the order the image holds them. A glyph is found by its position
// alone, so this order is the format.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "profiles/charset_profiles.h"

namespace tavelin {

// The Big5 loop leaves out trails 0x7F to 0xA0; the other loop draws every trail.
constexpr bool LoopDrawsTrail(GlyphLoop loop, int trail) {
    return loop != GlyphLoop::AddBig5Glyphs || trail < 0x7F || trail > 0xA0;
}

// ASCII: codes 0 to 127. Kana: 0 to 127 and 0xA0 to 0xDF.
constexpr bool LoopDrawsCode(SingleByteLoop loop, int code) {
    if (code < 0x80) return code >= 0;
    return loop == SingleByteLoop::AddKanaGlyphs && code >= 0xA0 && code <= 0xDF;
}
constexpr int LastSingleByteCode(SingleByteLoop loop) {
    return loop == SingleByteLoop::AddKanaGlyphs ? 0xDF : 0x7F;
}

// Glyphs the single-byte loop draws: 128, or 192 with the kana.
constexpr int SingleByteGlyphCount(SingleByteLoop loop) {
    int count = 0;
    for (int code = 0; code <= LastSingleByteCode(loop); ++code)
        if (LoopDrawsCode(loop, code)) ++count;
    return count;
}

// Glyphs a double-byte pass draws for each lead.
constexpr int TrailsPerLead(const GlyphPass& pass) {
    int trails = 0;
    for (int trail = pass.TrailFirst; trail <= pass.TrailLast; ++trail)
        if (LoopDrawsTrail(pass.Loop, trail)) ++trails;
    return trails;
}

// The string a code is drawn as: two bytes, or one; code 0 is the empty string.
inline std::string DoubleByteString(int lead, int trail) {
    return {static_cast<char>(lead), static_cast<char>(trail)};
}
inline std::string SingleByteString(int code) {
    return code == 0 ? std::string() : std::string(1, static_cast<char>(code));
}

// One code a download draws, with the character it stands for.
struct SetCode {
    std::uint16_t code = 0;  // lead << 8 | trail, or the single byte
    bool doubleByte = false;
    std::optional<char32_t> character;  // nullopt: the set assigns no character to the code
};

// The string the passes draw a code as.
inline std::string DrawnString(const SetCode& code) {
    return code.doubleByte ? DoubleByteString(code.code >> 8, code.code & 0xFF)
                           : SingleByteString(code.code);
}

// Whether a download of the profile draws the code: one of its passes holds it.
bool DrawsCode(const CharsetProfile& profile, const SetCode& code);

// Where the glyph of a code lies in the image of a profile at cell size N, and how wide it is:
// N dots for a double-byte code, N - 8 for a single byte. nullopt for a code the passes do not
// draw (a lead or trail outside them, a byte the single-byte set leaves out).
struct GlyphSpot {
    std::size_t offset;
    int width;
};
std::optional<GlyphSpot> GlyphSpotOf(const CharsetProfile& profile, int cellSize,
                                     const SetCode& code);

}  // namespace tavelin
