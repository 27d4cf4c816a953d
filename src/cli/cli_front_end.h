#pragma once
// The download job's questions answered from the command line, its progress on stderr.
#include <optional>

#include "cli/cli_context.h"
#include "cli/console_progress.h"
#include "cli/terminal_password.h"
#include "job/download_job.h"

namespace tavelin::cli {

class CliFrontEnd : public JobFrontEnd {
  public:
    CliFrontEnd(CliContext& ctx, int fontId, ChosenFont font)
        : ctx_(ctx),
          fontId_(fontId),
          font_(std::move(font)),
          progress_(ctx.err, ctx.errIsTerminal) {}

    int AskFontId() override { return fontId_; }
    std::optional<ChosenFont> ChooseFont(const CharsetProfile& profile, int cellSize) override;
    void ShowError(const std::string& text) override;
    void SetStatus(const std::string& text) override;
    void RepaintNow() override;
    Gauge& ProgressGauge() override { return progress_; }
    void ShowFinish() override;
    void NoteMissingGlyphs(int count) override;
    // A password is asked on the terminal only when standard input is one, as lp does.
    CredentialsPrompt* Credentials() override { return ctx_.inIsTerminal ? &terminal_ : nullptr; }

    // Closes a stage's bar that an error cut short.
    void Abandon() { progress_.End(false); }
    // Several targets: each shows its own progress, and the command says "Finish" after their
    // table.
    void SendToSeveralTargets() { severalTargets_ = true; }

  private:
    CliContext& ctx_;
    int fontId_;
    ChosenFont font_;
    const CharsetProfile* profile_ = nullptr;
    int cellSize_ = 0;
    bool severalTargets_ = false;
    ConsoleProgress progress_;
    TerminalPasswordPrompt terminal_{ctx_};
};

}  // namespace tavelin::cli
