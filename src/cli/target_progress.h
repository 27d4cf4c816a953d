#pragma once
// Several printers at once on the command line: a progress line per target while they send,
// then a table of what each one got.
#include <chrono>
#include <iosfwd>
#include <mutex>
#include <string>
#include <vector>

#include "cli/cli_context.h"
#include "cli/stop_signals.h"
#include "job/multi_target_send.h"

namespace tavelin::cli {

class TargetProgressLines : public TargetObserver {
  public:
    using Clock = std::chrono::steady_clock;

    TargetProgressLines(std::ostream& err, bool terminal, std::vector<std::string> targets);

    void Progress(std::size_t index, int percent) override;
    void Ended(std::size_t index, const TargetResult& result) override;

  private:
    enum class State { Sending, Done, Failed };
    // Rewrites every target's line in place; the caller holds the lock.
    void Redraw(bool now);
    std::string Line(std::size_t index) const;

    std::ostream& err_;
    bool terminal_;
    std::vector<std::string> targets_;
    std::vector<int> percent_;
    std::vector<int> lastTenth_;
    std::vector<State> state_;
    std::size_t width_ = 0;
    bool drawn_ = false;
    Clock::time_point lastDraw_;
    std::mutex mutex_;
};

// "target  bytes sent  time  result", one row per target.
std::string TargetResultTable(const std::vector<TargetResult>& results);

// Turns the --port values into targets; false with a message when one is given twice.
bool TargetsOf(const std::vector<std::string>& ports, int baud, std::vector<PortChoice>& targets,
               CliContext& ctx, const std::string& prefix);

// The table on stdout, each failure in full on stderr; the exit code.
int ReportTargets(const std::vector<TargetResult>& results, CliContext& ctx,
                  const std::string& prefix);

}  // namespace tavelin::cli
