#pragma once
// The one progress display of the command line's long commands, on stderr: a redrawn bar with
// percentage, rate and time left for a person at a terminal, a plain line every tenth for a log.
// Each stage begins with a label and a plan that turns the gauge's steps into glyphs or bytes.
#include <chrono>
#include <iosfwd>
#include <string>
#include <vector>

#include "profiles/gauge.h"
#include "profiles/image_layout.h"

namespace tavelin::cli {

// What one stage's gauge steps mean: the gauge restarts its range for each segment (a
// rendering pass), and a step of a segment stands for a number of units (glyphs, bytes).
struct ProgressPlan {
    std::string unit;
    std::vector<double> unitsPerStep;  // one entry per segment, in order
    double totalUnits = 0;
};

ProgressPlan RenderingPlan(const ImageLayout& layout);
ProgressPlan SendingPlan(std::int64_t imageLength);

class ConsoleProgress : public Gauge {
  public:
    using Clock = std::chrono::steady_clock;

    ConsoleProgress(std::ostream& err, bool terminal) : err_(err), terminal_(terminal) {}

    void Begin(std::string label, ProgressPlan plan);
    // Ends the stage's line; `completed` says whether it ran to its end.
    void End(bool completed);

  protected:
    void Changed() override;

  private:
    double UnitsDone();
    void Draw(double fraction, bool final);

    std::ostream& err_;
    bool terminal_;
    bool active_ = false;
    std::string label_;
    ProgressPlan plan_;
    std::size_t segment_ = 0;
    double segmentBase_ = 0;
    int lastMax_ = -1, lastProgress_ = 0;
    bool seenRange_ = false;
    bool restarting_ = false;
    Clock::time_point start_, lastDraw_;
    int lastTenth_ = -1, lastPercent_ = -1;
};

}  // namespace tavelin::cli
