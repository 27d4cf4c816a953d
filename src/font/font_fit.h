#pragma once
// How well a face fits a character set: the characters it lacks, read from its character map
// alone, and what the cell does to the glyphs it has (ink cut at the edges, glyphs that come out
// empty), read from the very rendering a download sends.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "font/cell_font.h"
#include "font/chosen_font.h"
#include "font/font_catalog.h"
#include "font/text_codes.h"
#include "profiles/charset_profiles.h"
#include "profiles/gauge.h"

namespace tavelin {

// "A1C3 (U+FFE3), C6E5 (U+...)": the first `count` codes of a list.
std::string FirstCodes(std::span<const SetCode> codes, std::size_t count);

// Every code a download of the profile draws, in the image's order, its double-byte part read
// in `charset` (the font's script) and its single bytes as the single-byte pass reads them.
// Converted once per set and kept; thread-safe.
const std::vector<SetCode>& SetCodesOf(const CharsetProfile& profile, std::uint8_t charset);

// A character worth a glyph: not a control, not unassigned. Spaces count.
bool IsPrintable(char32_t character);
// The sets leave their user-defined codes to the user; converters map them to the Private Use
// Area. No face is expected to have them.
bool IsPrivateUse(char32_t character);

struct Coverage {
    int codes = 0;                 // codes the download draws
    int characters = 0;            // of them, printable characters the set assigns
    int unassigned = 0;            // codes the set assigns no character to, or leaves to the user
    std::vector<SetCode> missing;  // characters the face has no glyph for, in image order

    int Missing() const { return static_cast<int>(missing.size()); }
    // Lacking 1 % or more of the characters: not sent without the user's consent.
    bool NeedsConsent() const {
        return !missing.empty() && std::int64_t{Missing()} * 100 >= std::int64_t{characters};
    }
};

// From the character map of the face the font's family and style name; nothing is drawn.
// Throws FontError when the face cannot be found or read.
Coverage MeasureCoverage(const CharsetProfile& profile, const ChosenFont& font);

// Whether a listed family has one of the profile's scripts and lacks under 1 % of its
// characters.
bool ServesSet(const CharsetProfile& profile, const CellFamily& family);
// The families of the list that serve the profile's set, in list order.
std::vector<std::string> FacesServing(const CharsetProfile& profile,
                                      std::span<const CellFamily> families);
// One line for a refused font: the installed faces that serve the set (the first few), or
// that none does.
std::string ServingFacesLine(const CharsetProfile& profile);

struct ClippedGlyph {
    SetCode code;
    InkLoss lost;
};

struct FitReport {
    int cellSize = 0;
    Coverage coverage;
    std::vector<ClippedGlyph> clipped;  // worst first, then in image order
    std::vector<SetCode> empty;         // mapped and printable, yet no dot drawn
};

// Draws every glyph as a download does and reports its fit. Throws FontError as
// RenderFontImage does; the gauge steps as a render's does.
FitReport CheckFit(const CharsetProfile& profile, int cellSize, const ChosenFont& font,
                   Gauge& gauge, int threads = 0);

}  // namespace tavelin
