/*
 * Folds a Gauge whose range restarts for each rendering pass into one running count of glyphs or
 * bytes per stage, and draws that count on stderr. Begin resets the state for a stage and its
 * plan. Changed passes each gauge change through UnitsDone to get a fraction of plan_.totalUnits.
 * End draws a final line when the stage completed. Draw limits output to new tenths for a log, and
 * to percent moves or quarter-second ticks on a terminal.
 */
#include "cli/console_progress.h"

#include <fmt/format.h>

#include <algorithm>
#include <ostream>

#include "stream/download_framing.h"

namespace tavelin::cli {

ProgressPlan RenderingPlan(const ImageLayout& layout) {
    ProgressPlan plan{"glyphs", {}, 0};
    // A double-byte pass steps once per lead byte, the single-byte pass once per glyph.
    for (const auto& pass : layout.Passes()) plan.unitsPerStep.push_back(pass.TrailsPerLead);
    // The last segment is the single-byte pass, where one gauge step is one glyph.
    plan.unitsPerStep.push_back(1);
    plan.totalUnits = layout.Glyphs();
    return plan;
}

ProgressPlan SendingPlan(std::int64_t imageLength) {
    // While sending, each gauge step is one block of kBlockSize bytes, and the total is the image
    // length.
    return {"bytes", {double(kBlockSize)}, double(imageLength)};
}

void ConsoleProgress::Begin(std::string label, ProgressPlan plan) {
    label_ = std::move(label);
    plan_ = std::move(plan);
    active_ = true;
    segment_ = 0;
    segmentBase_ = 0;
    // With seenRange_ false, the first range change after Begin sets up segment 0 instead of
    // moving past it.
    seenRange_ = false;
    restarting_ = false;
    lastMax_ = MaxValue();
    lastProgress_ = 0;
    start_ = lastDraw_ = Clock::now();
    lastTenth_ = lastPercent_ = -1;
    Draw(0, false);
}

void ConsoleProgress::End(bool completed) {
    if (!active_) return;
    if (completed) Draw(1, true);
    if (terminal_) err_ << "\n";
    err_.flush();
    active_ = false;
}

double ConsoleProgress::UnitsDone() {
    if (MaxValue() != lastMax_) {
        // A new range: the next segment of the stage begins once its position is back at the
        // start (range and position are set one after the other).
        if (seenRange_ && segment_ + 1 < plan_.unitsPerStep.size()) {
            // The finished segment adds its steps times its units per step: 94 lead bytes at 94
            // trails each add 8836 glyphs, and the next pass counts on from there.
            segmentBase_ += lastProgress_ * plan_.unitsPerStep[segment_];
            ++segment_;
        }
        seenRange_ = true;
        restarting_ = true;
        lastMax_ = MaxValue();
        lastProgress_ = 0;
    }
    if (restarting_) {
        // Until the position is back at the minimum, it still belongs to the previous range, so
        // the count holds at the segment's base.
        if (Progress() != MinValue()) return segmentBase_;
        restarting_ = false;
    }
    lastProgress_ = Progress() - MinValue();
    const double per = plan_.unitsPerStep.empty() ? 1 : plan_.unitsPerStep[segment_];
    // Capped at totalUnits, so a last partial block never reports more than the whole.
    return std::min(plan_.totalUnits, segmentBase_ + lastProgress_ * per);
}

void ConsoleProgress::Changed() {
    if (!active_) return;
    const double done = UnitsDone();
    Draw(plan_.totalUnits > 0 ? done / plan_.totalUnits : 0, false);
}

namespace {

std::string Rate(double unitsPerSecond, const std::string& unit) {
    if (unit == "bytes") {
        if (unitsPerSecond >= 1e6) return fmt::format("{:.1f} MB/s", unitsPerSecond / 1e6);
        return fmt::format("{:.1f} kB/s", unitsPerSecond / 1e3);
    }
    return fmt::format("{:.0f} {}/s", unitsPerSecond, unit);
}

std::string MinutesSeconds(double seconds) {
    const auto s = static_cast<long>(seconds + 0.5);
    // Rounds to whole seconds: 125.6 s becomes 126 s, shown as 2:06.
    return fmt::format("{}:{:02}", s / 60, s % 60);
}

}  // namespace

void ConsoleProgress::Draw(double fraction, bool final) {
    fraction = std::clamp(fraction, 0.0, 1.0);
    const int percent = static_cast<int>(fraction * 100);
    const auto now = Clock::now();
    const double elapsed = std::chrono::duration<double>(now - start_).count();
    const double rate = elapsed > 0 ? fraction * plan_.totalUnits / elapsed : 0;

    if (!terminal_) {
        const int tenth = percent / 10;
        // Without a terminal, only a new tenth is written, but the final summary is always
        // written.
        if (tenth == lastTenth_ && !final) return;
        lastTenth_ = tenth;
        if (final)
            err_ << fmt::format("{} done: {:.0f} {} in {:.1f} s ({})\n", label_, plan_.totalUnits,
                                plan_.unit, elapsed, Rate(rate, plan_.unit));
        else
            err_ << fmt::format("{} {:3}%\n", label_, tenth * 10);
        return;
    }
    // A terminal: redraw when the percentage moves, and now and then for the rate.
    if (!final && percent == lastPercent_ && now - lastDraw_ < std::chrono::milliseconds(250))
        return;
    lastPercent_ = percent;
    lastDraw_ = now;
    constexpr int kWidth = 30;
    const int filled = static_cast<int>(fraction * kWidth);
    std::string bar =
        std::string(std::size_t(filled), '#') + std::string(std::size_t(kWidth - filled), '-');
    // Time left extrapolates from the time elapsed: 30% done after 6 s leaves 6 * 0.7 / 0.3 = 14
    // s, shown as 0:14. Before 0.2 s the estimate and rate are left blank.
    std::string eta = fraction > 0 && fraction < 1 && elapsed > 0.2
                          ? MinutesSeconds(elapsed * (1 - fraction) / fraction) + " left"
                          : (final ? MinutesSeconds(elapsed) + " total" : "-:-- left");
    // The carriage return goes back to the start of the line, and ESC [K clears what remains of a
    // longer earlier bar.
    err_ << fmt::format("\r\x1b[K{} [{}] {:3}%  {}  {}", label_, bar, percent,
                        elapsed > 0.2 || final ? Rate(rate, plan_.unit) : "", eta);
    err_.flush();
}

}  // namespace tavelin::cli
