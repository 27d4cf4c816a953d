/*
 * Locates one code's glyph in a profile's font image, using the profile's pass ranges and the byte
 * layout from ImageLayoutOf. A code must pass DrawsCode before any offset is worked out.
 */
#include "profiles/glyph_order.h"
#include "profiles/image_layout.h"

namespace tavelin {

namespace {

// The index of the double-byte pass that draws lead and trail; nullopt when none does.
std::optional<std::size_t> PassOf(const CharsetProfile& profile, int lead, int trail) {
    // Returns the first matching pass; the shown profiles give each pass its own leads.
    for (std::size_t i = 0; i < profile.Passes().size(); ++i) {
        const auto& pass = profile.Passes()[i];
        if (lead >= pass.LeadFirst && lead <= pass.LeadLast && trail >= pass.TrailFirst &&
            trail <= pass.TrailLast && LoopDrawsTrail(pass.Loop, trail))
            return i;
    }
    return std::nullopt;
}

}  // namespace

bool DrawsCode(const CharsetProfile& profile, const SetCode& code) {
    if (!code.doubleByte) return LoopDrawsCode(profile.SingleBytePass, code.code);
    return PassOf(profile, code.code >> 8, code.code & 0xFF).has_value();
}

std::optional<GlyphSpot> GlyphSpotOf(const CharsetProfile& profile, int cellSize,
                                     const SetCode& code) {
    // A code that is not drawn returns nullopt before the cell size is checked; a drawn code with
    // a bad size throws from ImageLayoutOf.
    if (!DrawsCode(profile, code)) return std::nullopt;
    const ImageLayout layout = ImageLayoutOf(profile, cellSize);
    if (!code.doubleByte) {
        std::size_t index = 0;
        // Counts the drawn codes below this one: kana code 0xA1 has 128 codes before 0x80 plus
        // 0xA0, so index 129.
        for (int c = 0; c < code.code; ++c) index += LoopDrawsCode(profile.SingleBytePass, c);
        return GlyphSpot{
            std::size_t(layout.DoubleByteLength) + index * std::size_t(layout.HalfGlyphBytes),
            layout.HalfWidth};
    }
    const int lead = code.code >> 8;
    const int trail = code.code & 0xFF;
    // DrawsCode already found a pass, so the optional is always set here.
    const std::size_t i = *PassOf(profile, lead, trail);
    const auto& pass = profile.Passes()[i];
    const auto& place = layout.Passes()[i];
    std::size_t column = 0;
    // Big5 lead 0xA2, trail 0xA1 at size 24: trails 0x40 to 0x7E give column 63 and 0x7F to 0xA0
    // are skipped; offset 157 × 72 + 63 × 72 = 15,840.
    for (int t = pass.TrailFirst; t < trail; ++t) column += LoopDrawsTrail(pass.Loop, t);
    return GlyphSpot{std::size_t(place.Offset + (lead - pass.LeadFirst) * place.LeadBytes) +
                         column * std::size_t(layout.FullGlyphBytes),
                     layout.FullWidth};
}

}  // namespace tavelin
