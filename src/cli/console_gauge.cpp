/*
 * Turns a Gauge's position changes into console output, counting one named step for each range.
 * Between steps, Changed waits for the position to return to the minimum before it counts the next
 * step. After that it prints only when the whole percentage moves: on a terminal a bar is
 * rewritten after a carriage return, and otherwise a line is written at each quarter. Finish ends
 * an open bar line.
 */
#include "cli/console_gauge.h"

#include <fmt/format.h>

#include <ostream>

namespace tavelin::cli {

ConsoleGauge::ConsoleGauge(std::ostream& out, bool terminal, std::vector<std::string> steps)
    : out_(out), terminal_(terminal), steps_(std::move(steps)) {}

std::string ConsoleGauge::StepName() const {
    if (step_ >= 0 && step_ < static_cast<int>(steps_.size()))
        return steps_[static_cast<std::size_t>(step_)];
    // Past the named steps, the label is numbered from one: with three names and step_ at 5, it
    // reads "step 6".
    return fmt::format("step {}", step_ + 1);
}

void ConsoleGauge::Changed() {
    if (!Visible()) return;
    if (between_) {
        if (Progress() != MinValue()) return;
        ++step_;
        between_ = false;
        shown_ = -1;
        quarters_ = 0;
    }
    int percent = Percent();
    // Reaching the maximum of a non-empty range ends the step, so the next return to the minimum
    // starts the following one.
    if (Progress() == MaxValue() && MaxValue() > MinValue()) between_ = true;
    if (percent == shown_) return;
    shown_ = percent;
    if (terminal_) {
        constexpr int kWidth = 30;
        int filled = percent * kWidth / 100;
        out_ << fmt::format("\r{:<16} [{}{}] {:3}%", StepName(), std::string(filled, '#'),
                            std::string(kWidth - filled, '.'), percent)
             << std::flush;
        lineOpen_ = true;
        if (between_) Finish();  // each finished step keeps its line
    } else if (percent / 25 > quarters_) {
        quarters_ = percent / 25;
        out_ << fmt::format("{}: {}%\n", StepName(), quarters_ * 25);
    }
}

void ConsoleGauge::Finish() {
    if (lineOpen_) out_ << "\n" << std::flush;
    lineOpen_ = false;
}

}  // namespace tavelin::cli
