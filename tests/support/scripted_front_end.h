#pragma once
// Stand-ins for a download job's front end and its rendering.
#include <optional>
#include <string>
#include <vector>

#include "job/download_job.h"
#include "memory_sink.h"
#include "profiles/image_layout.h"

namespace tavelin::testing {

// A front end that answers from a script and writes down what it was asked and shown.
class ScriptedFrontEnd : public JobFrontEnd {
  public:
    int fontId = 1;
    std::optional<ChosenFont> font = ChosenFont{"AR PL UMing TW", {}, CHINESEBIG5_CHARSET, 0};
    std::vector<std::string> events;
    int chooserCell = 0;
    Gauge gauge;

    int AskFontId() override {
        events.push_back("ask font ID");
        return fontId;
    }
    std::optional<ChosenFont> ChooseFont(const CharsetProfile& profile, int cellSize) override {
        events.push_back("choose font for " + std::string(profile.Name));
        chooserCell = cellSize;
        return font;
    }
    void ShowError(const std::string& text) override { events.push_back("error: " + text); }
    void SetStatus(const std::string& text) override { events.push_back("status: " + text); }
    void RepaintNow() override { events.push_back("repaint"); }
    Gauge& ProgressGauge() override { return gauge; }
    void ShowFinish() override { events.push_back("Finish"); }
};

// An image of the profile's length in place of a rendered font.
inline RenderResult PatternRendering(const CharsetProfile& profile, int cellSize) {
    RenderResult r;
    r.image.Append(PatternImage(std::size_t(ImageLayoutOf(profile, cellSize).ImageLength)));
    r.DoubleByteLength = std::int32_t(ImageLayoutOf(profile, cellSize).DoubleByteLength);
    return r;
}

}  // namespace tavelin::testing
