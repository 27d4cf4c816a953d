// tavelin-cli clear: erase the fonts downloaded into the printer.
#include <fmt/format.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <istream>
#include <memory>

#include "cli/cli_context.h"
#include "cli/target_progress.h"
#include "job/download_job.h"
#include "job/multi_target_send.h"
#include "stream/printer_commands.h"

namespace tavelin::cli {

namespace {

struct ClearOptions {
    std::vector<std::string> ports;
    bool yes = false;
};

// Takes a copy to lowercase and trim: " Yes\r" becomes "yes"; an empty or all-blank answer is a
// no, the [y/N] default.
bool IsYes(std::string answer) {
    std::transform(answer.begin(), answer.end(), answer.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    answer.erase(0, answer.find_first_not_of(" \t"));
    answer.erase(answer.find_last_not_of(" \t\r") + 1);
    return answer == "y" || answer == "yes";
}

int RunClear(const ClearOptions& opt, CliContext& ctx) {
    const std::string prefix = "tavelin-cli clear: ";
    if (!opt.yes) {
        // Without a terminal on stdin no question can be answered, so --yes is required.
        if (!ctx.inIsTerminal) {
            ctx.err << prefix
                    << "erasing the printer's fonts needs a yes: answer \"Clear All?\" on a "
                       "terminal, or pass --yes\n";
            return kExitUsage;
        }
        ctx.err << kClearQuestion << " [y/N] " << std::flush;
        std::string answer;
        std::getline(ctx.in, answer);
        // A declined prompt gives exit 1 with nothing sent.
        if (!IsYes(answer)) {
            ctx.err << "Nothing was sent; the printer keeps its fonts.\n";
            return kExitFailed;
        }
    }
    std::vector<PortChoice> targets;
    if (!TargetsOf(opt.ports, 9600, targets, ctx, prefix)) return kExitUsage;
    // Lives for the whole send; StopSignals::Received is read after the several-port run.
    StopSignals stop;
    try {
        // With several ports each target gets a progress line; a stop signal then turns the exit
        // into 128 plus its number, as shells report a killed process.
        if (targets.size() > 1) {
            TargetProgressLines lines(ctx.err, ctx.errIsTerminal, opt.ports);
            const int code = ReportTargets(RunClearOnTargets(targets, lines), ctx, prefix);
            if (const int signal = StopSignals::Received()) return 128 + signal;
            return code;
        }
        // One port goes straight through; a thrown error becomes exit 1 with the prefix.
        RunClearCommand(targets.front());
    } catch (const std::exception& e) {
        ctx.err << prefix << e.what() << "\n";
        return kExitFailed;
    }
    // Reached only on the one-port path.
    ctx.out << "Finish\n";
    return kExitOk;
}

}  // namespace

void AddClearCommand(CLI::App& app, CliContext& ctx) {
    auto opt = std::make_shared<ClearOptions>();
    auto* sub = app.add_subcommand("clear", "Erase every font downloaded into the printer");
    // Each --port takes one value and may repeat; TakeAll keeps every one, in order.
    sub->add_option("--port", opt->ports, kPortOptionHelp)
        ->required()
        ->expected(1)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    sub->add_flag("--yes,-y", opt->yes, "Do not ask \"Clear All?\"");
    sub->footer(
        "Prints \"Finish\" on stdout once all 11 bytes went out; with several --port options, "
        "once every printer took them, after a table of what each one got.");
    sub->callback([&ctx, opt] { ctx.exitCode = RunClear(*opt, ctx); });
}

}  // namespace tavelin::cli
