/*
 * Derives byte sizes and offsets from a cell size and a profile's passes, and formats the
 * size-list captions. ImageLayoutOf builds on CellLayoutOf, which refuses any cell size but 16 and
 * 24.
 */
#include "profiles/image_layout.h"

#include <fmt/format.h>

#include <locale>
#include <stdexcept>

#include "profiles/glyph_order.h"

namespace tavelin {

namespace {

// Thousands grouped with commas, whatever the user's locale says.
struct CommaGroups : std::numpunct<char> {
    char do_thousands_sep() const override { return ','; }
    std::string do_grouping() const override { return "\3"; }
};

}  // namespace

CellLayout CellLayoutOf(int cellSize) {
    if (!IsCellSize(cellSize))
        throw std::invalid_argument(fmt::format("a glyph cell is {} or {} dots, not {}",
                                                kCellSizes[0], kCellSizes[1], cellSize));
    const int n = cellSize, half = n - 8;
    // 16 gives half width 8 with 32 and 16 bytes a glyph; 24 gives half width 16 with 72 and 48
    // bytes.
    return {n, n, half, n * n / 8, half * n / 8};
}

ImageLayout ImageLayoutOf(const CharsetProfile& profile, int cellSize) {
    ImageLayout layout;
    // Assigns only the CellLayout part, leaving the pass fields at zero to be summed below.
    static_cast<CellLayout&>(layout) = CellLayoutOf(cellSize);
    std::int64_t offset = 0;
    for (const auto& pass : profile.Passes()) {
        PassLayout& p = layout.PassStore[static_cast<std::size_t>(layout.PassCount++)];
        p.Leads = pass.LeadLast - pass.LeadFirst + 1;
        p.TrailsPerLead = TrailsPerLead(pass);
        p.Glyphs = p.Leads * p.TrailsPerLead;
        p.LeadBytes = std::int64_t{p.TrailsPerLead} * layout.FullGlyphBytes;
        p.Offset = offset;
        // Passes are laid end to end, so each pass starts where the previous pass's leads end.
        offset += p.Leads * p.LeadBytes;
        layout.DoubleByteGlyphs += p.Glyphs;
    }
    layout.DoubleByteLength = offset;
    layout.SingleByteGlyphs = SingleByteGlyphCount(profile.SingleBytePass);
    // GB2312 at 16: 87 leads × 94 trails × 32 bytes = 261,696, plus 128 × 16 gives 263,744.
    layout.ImageLength = offset + std::int64_t{layout.SingleByteGlyphs} * layout.HalfGlyphBytes;
    return layout;
}

std::string SizeListText(const CharsetProfile& profile, int cellSize) {
    CellLayoutOf(cellSize);  // refuses a size the lists do not offer
    // After the check above only 24 can reach item 1.
    const std::size_t item = cellSize == kCellSizes[0] ? 0 : 1;
    // Built once on the classic locale, so the grouping ignores the user's locale; the locale owns
    // the facet.
    static const std::locale grouped(std::locale::classic(), new CommaGroups);
    return fmt::format(grouped, "{}x{} (Size: {:L} bytes)", cellSize, cellSize,
                       profile.SizeListBytes[item]);
}

}  // namespace tavelin
