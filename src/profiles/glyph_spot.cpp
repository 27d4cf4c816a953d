#include "profiles/glyph_order.h"
#include "profiles/image_layout.h"

namespace tavelin {

std::optional<GlyphSpot> GlyphSpotOf(const CharsetProfile& profile, int cellSize,
                                     std::string_view code) {
    const ImageLayout layout = ImageLayoutOf(profile, cellSize);
    if (code.size() == 1) {
        const int byte = static_cast<unsigned char>(code[0]);
        if (!LoopDrawsCode(profile.SingleBytePass, byte)) return std::nullopt;
        std::size_t index = 0;
        for (int c = 0; c < byte; ++c) index += LoopDrawsCode(profile.SingleBytePass, c);
        return GlyphSpot{
            std::size_t(layout.DoubleByteLength) + index * std::size_t(layout.HalfGlyphBytes),
            layout.HalfWidth};
    }
    if (code.size() != 2) return std::nullopt;
    const int lead = static_cast<unsigned char>(code[0]);
    const int trail = static_cast<unsigned char>(code[1]);
    for (std::size_t i = 0; i < profile.Passes().size(); ++i) {
        const auto& pass = profile.Passes()[i];
        const auto& place = layout.Passes()[i];
        if (lead < pass.LeadFirst || lead > pass.LeadLast || trail < pass.TrailFirst ||
            trail > pass.TrailLast || !LoopDrawsTrail(pass.Loop, trail))
            continue;
        std::size_t column = 0;
        for (int t = pass.TrailFirst; t < trail; ++t) column += LoopDrawsTrail(pass.Loop, t);
        return GlyphSpot{std::size_t(place.Offset + (lead - pass.LeadFirst) * place.LeadBytes) +
                             column * std::size_t(layout.FullGlyphBytes),
                         layout.FullWidth};
    }
    return std::nullopt;
}

}  // namespace tavelin
