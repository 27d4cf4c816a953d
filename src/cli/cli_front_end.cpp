#include "cli/cli_front_end.h"

#include <fmt/format.h>

#include <ostream>

namespace tavelin::cli {

std::optional<ChosenFont> CliFrontEnd::ChooseFont(const CharsetProfile& profile, int cellSize) {
    profile_ = &profile;
    cellSize_ = cellSize;
    return font_;
}

void CliFrontEnd::ShowError(const std::string& text) {
    progress_.End(false);
    ctx_.err << "tavelin-cli: " << text << "\n";
}

void CliFrontEnd::SetStatus(const std::string& text) {
    progress_.End(true);
    if (text == kStatusRendering && profile_)
        progress_.Begin(text, RenderingPlan(ImageLayoutOf(*profile_, cellSize_)));
    else if (text == kStatusSending && severalTargets_)
        ctx_.err << text << "\n";
    else if (text == kStatusSending && profile_)
        progress_.Begin(text, SendingPlan(ImageLayoutOf(*profile_, cellSize_).ImageLength));
}

void CliFrontEnd::RepaintNow() {
    ctx_.err.flush();
}

void CliFrontEnd::ShowFinish() {
    progress_.End(true);
    if (severalTargets_) return;
    ctx_.out << "Finish\n";
    ctx_.out.flush();
}

void CliFrontEnd::NoteMissingGlyphs(int count) {
    progress_.End(true);
    ctx_.err << fmt::format("note: {} codes of {} have no glyph in {}; they go out blank.\n", count,
                            profile_ ? profile_->Name : "the character set", font_.face);
}

bool CliFrontEnd::ConfirmMissing(const CharsetProfile& profile, const ChosenFont& font,
                                 const Coverage& coverage) {
    progress_.End(false);
    const std::string lacks = fmt::format(
        "{} lacks {} of the {} characters of {} ({:.1f} %), first {}", font.face,
        coverage.Missing(), coverage.characters, profile.Name,
        100.0 * coverage.Missing() / coverage.characters, FirstCodes(coverage.missing, 8));
    if (allowMissing_) {
        ctx_.err << "note: " << lacks << "; they go out blank (--allow-missing).\n";
        return true;
    }
    ctx_.err << "tavelin-cli download: " << lacks
             << ".\nNothing was sent. Choose a face that has them (tavelin-cli check shows a "
                "face's fit), or give --allow-missing to send it with blanks.\n";
    return false;
}

}  // namespace tavelin::cli
