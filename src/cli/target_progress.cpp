/*
 * Reports sends to several printer targets at once. TargetProgressLines takes Progress and Ended
 * calls by target index under one mutex. On a terminal it rewrites a block of lines in place with
 * ANSI escapes; otherwise it appends a log line for each tenth of progress and at the end.
 * TargetsOf builds the targets from --port values first, refusing two that canonicalize to the
 * same printer. ReportTargets then prints each failure to stderr and the TargetResultTable to
 * stdout, and picks the exit code.
 */
#include "cli/target_progress.h"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <ostream>

#include "job/printer_session.h"
#include "port/target_schemes.h"

namespace tavelin::cli {

namespace {

// The number of characters in the bar between the brackets.
constexpr int kBarWidth = 20;

// The first line of a failure, without the target's name the table already shows.
std::string Outcome(const TargetResult& r) {
    // Keeps only the first line of the error and drops a leading "name: " or "name ". For target
    // lp0 and error "lp0: timed out\n...", the result is "failed: timed out".
    if (r.Ok()) return "Finish";
    std::string line = r.error.substr(0, r.error.find('\n'));
    for (const auto& lead : {r.target + ": ", r.target + " "})
        if (line.starts_with(lead)) line.erase(0, lead.size());
    return "failed: " + line;
}

}  // namespace

// Every per-target vector is sized to the target count. lastTenth_ starts at -1 so that a first
// report of 0% is still logged. width_ is the longest name, used to align the bars. The lock is
// taken because Redraw expects its caller to hold it.
TargetProgressLines::TargetProgressLines(std::ostream& err, bool terminal,
                                         std::vector<std::string> targets)
    : err_(err),
      terminal_(terminal),
      targets_(std::move(targets)),
      percent_(targets_.size(), 0),
      lastTenth_(targets_.size(), -1),
      state_(targets_.size(), State::Sending) {
    for (const auto& t : targets_) width_ = std::max(width_, t.size());
    std::lock_guard lock(mutex_);
    Redraw(true);
}

std::string TargetProgressLines::Line(std::size_t i) const {
    // Integer arithmetic: 57% gives 57*20/100 = 11 '#' followed by 9 '-'.
    const int filled = percent_[i] * kBarWidth / 100;
    const char* state = state_[i] == State::Done     ? "  done"
                        : state_[i] == State::Failed ? "  FAILED"
                                                     : "";
    return fmt::format("{:<{}} [{}{}] {:3}%{}", targets_[i], width_,
                       std::string(std::size_t(filled), '#'),
                       std::string(std::size_t(kBarWidth - filled), '-'), percent_[i], state);
}

void TargetProgressLines::Redraw(bool now) {
    if (!terminal_) return;
    const auto time = Clock::now();
    // Unforced redraws come at most every 100 ms. Ended forces one so the final state always
    // shows.
    if (!now && time - lastDraw_ < std::chrono::milliseconds(100)) return;
    lastDraw_ = time;
    std::string text;
    // From the second draw on, the cursor moves up one line per target and each line is cleared
    // and rewritten. Anything else written to the stream between draws would shift the block out
    // of place.
    if (drawn_) text += fmt::format("\x1b[{}A", targets_.size());
    for (std::size_t i = 0; i < targets_.size(); ++i) text += "\r\x1b[K" + Line(i) + "\n";
    drawn_ = true;
    // The whole block goes out in one write followed by a flush.
    err_ << text;
    err_.flush();
}

void TargetProgressLines::Progress(std::size_t index, int percent) {
    std::lock_guard lock(mutex_);
    percent_[index] = percent;
    if (terminal_) return Redraw(false);
    // A log gets a line per target every tenth.
    if (percent / 10 == lastTenth_[index]) return;
    lastTenth_[index] = percent / 10;
    err_ << fmt::format("{}: {}%\n", targets_[index], lastTenth_[index] * 10);
    err_.flush();
}

void TargetProgressLines::Ended(std::size_t index, const TargetResult& result) {
    std::lock_guard lock(mutex_);
    state_[index] = result.Ok() ? State::Done : State::Failed;
    // A success shows a full bar; a failure keeps its last percent.
    if (result.Ok()) percent_[index] = 100;
    if (terminal_) return Redraw(true);
    // For example "lp0: done after 2.3 s".
    err_ << fmt::format("{}: {} after {:.1f} s\n", targets_[index], result.Ok() ? "done" : "FAILED",
                        result.seconds);
    err_.flush();
}

std::string TargetResultTable(const std::vector<TargetResult>& results) {
    // The name column is never narrower than the "target" heading.
    std::size_t width = std::string_view("target").size();
    for (const auto& r : results) width = std::max(width, r.target.size());
    std::string table =
        fmt::format("{:<{}}  {:>12}  {:>8}  {}\n", "target", width, "bytes sent", "time", "result");
    for (const auto& r : results)
        table += fmt::format("{:<{}}  {:>12}  {:>6.1f} s  {}\n", r.target, width,
                             GroupedDigits(r.bytesSent), r.seconds, Outcome(r));
    return table;
}

// Every target gets the same baud. At the first duplicate it reports and returns false, and
// targets may already hold the earlier entries.
bool TargetsOf(const std::vector<std::string>& ports, int baud, std::vector<PortChoice>& targets,
               CliContext& ctx, const std::string& prefix) {
    std::map<std::string, std::string> seen;  // the printer, and the text that named it first
    for (const auto& p : ports) {
        const auto printer = CanonicalTarget(p);
        // The map keeps the text that first named each printer, so the message can tell a repeated
        // --port apart from two spellings of one printer.
        if (const auto [at, fresh] = seen.emplace(printer, p); !fresh) {
            if (at->second == p)
                ctx.err << prefix << "--port " << p
                        << " is given twice: each printer takes the stream once\n";
            else
                ctx.err << prefix << "--port " << at->second << " and --port " << p
                        << " name the same printer (" << printer
                        << "): each printer takes the stream once\n";
            return false;
        }
        targets.push_back(PortChoice{p, baud});
    }
    return true;
}

// Failures go to stderr before the table goes to stdout. "Finish" and kExitOk come only when every
// target succeeded. With no results, just the heading, "Finish" and kExitOk are produced.
int ReportTargets(const std::vector<TargetResult>& results, CliContext& ctx,
                  const std::string& prefix) {
    bool allSent = true;
    for (const auto& r : results) {
        if (r.Ok()) continue;
        allSent = false;
        ctx.err << prefix << r.error << "\n";
    }
    ctx.out << TargetResultTable(results);
    if (allSent) ctx.out << "Finish\n";
    ctx.out.flush();
    return allSent ? kExitOk : kExitFailed;
}

}  // namespace tavelin::cli
