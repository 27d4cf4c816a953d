/*
 * Answers the download job's front-end calls from the command-line options and routes its status
 * to stderr. ChooseFont has to come before SetStatus can start a bar, because it records the
 * profile and cell size that the rendering and sending plans are built from. Every status change,
 * error, finish or missing-glyph note first closes any open bar, so text never lands inside it.
 */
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

}  // namespace tavelin::cli
