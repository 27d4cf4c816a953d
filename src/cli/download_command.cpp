// tavelin-cli download: render a character set in a font and send it to the printer.
#include <fmt/format.h>

#include <CLI/CLI.hpp>
#include <memory>

#include "cli/charset_option.h"
#include "cli/cli_context.h"
#include "cli/cli_front_end.h"
#include "cli/font_option.h"
#include "cli/target_progress.h"
#include "font/font_error.h"
#include "job/download_job.h"
#include "job/multi_target_send.h"
#include "profiles/image_layout.h"

namespace tavelin::cli {

namespace {

// CLI11 fills these during parsing, and RunDownload reads them in the subcommand's callback.
struct DownloadOptions {
    std::string charset;
    int size = 24;
    FontOptions font;
    int fontId = 1;
    std::vector<std::string> ports;
    int baud = 115200;
};

// Charset, font and targets are resolved first, so bad options end with kExitUsage before anything
// is rendered or sent.
int RunDownload(const DownloadOptions& opt, CliContext& ctx) {
    const std::string prefix = "tavelin-cli download: ";
    const CharsetProfile& profile = ProfileForOption(opt.charset);
    auto resolved = ResolveFontOptions(opt.font, profile, ctx, prefix);
    // ResolveFontOptions has already printed the reason.
    if (!resolved) return kExitUsage;

    std::vector<PortChoice> targets;
    if (!TargetsOf(opt.ports, opt.baud, targets, ctx, prefix)) return kExitUsage;

    CliFrontEnd ui(ctx, opt.fontId, resolved->font);
    try {
        // With more than one --port, the front end drops its own "Finish" and sending bar. The
        // per-target lines and ReportTargets then give the outcome and exit code.
        if (targets.size() > 1) {
            ui.SendToSeveralTargets();
            TargetProgressLines lines(ctx.err, ctx.errIsTerminal, opt.ports);
            auto sent = RunDownloadToTargets(ui, profile.Index, opt.size, targets, lines);
            if (sent.outcome != JobOutcome::Finished) return kExitFailed;
            return ReportTargets(sent.targets, ctx, prefix);
        }
        // One target: Finished means every byte went out, while a refused font or a cancelled job
        // fails the command.
        switch (RunDownloadJob(ui, profile.Index, opt.size, targets.front())) {
            case JobOutcome::Finished:
                return kExitOk;
            case JobOutcome::FontRefused:
            case JobOutcome::Cancelled:
                return kExitFailed;
        }
    } catch (const FontError& e) {
        // A font problem found while rendering is a usage error, like an unknown font. Abandon
        // closes any half-drawn bar before the message.
        ui.Abandon();
        ctx.err << prefix << e.what() << "\n";
        return kExitUsage;
    } catch (const std::exception& e) {
        ui.Abandon();
        ctx.err << prefix << e.what() << "\n";
    }
    return kExitFailed;
}

}  // namespace

void AddDownloadCommand(CLI::App& app, CliContext& ctx) {
    // The options are shared between the option bindings and the callback, which runs after this
    // function has returned.
    auto opt = std::make_shared<DownloadOptions>();
    auto* sub = app.add_subcommand(
        "download", "Render a character set in a font and download it into the printer");
    AddCharsetOptions(*sub, opt->charset, opt->size);
    AddFontOptions(*sub, opt->font);
    sub->add_option("--font-id", opt->fontId, "The printer's font slot")
        ->check(CLI::Range(kFirstFontId, kLastFontId))
        ->capture_default_str();
    sub->add_option("--port", opt->ports, kPortOptionHelp)
        ->required()
        ->expected(1)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    sub->add_option("--baud", opt->baud, "Serial line rate")
        ->check(CLI::IsMember({9600, 19200, 38400, 115200}))
        ->capture_default_str();
    sub->footer(
        "Prints \"Finish\" on stdout once every byte went out. With several --port options the "
        "font is rendered once and sent to all of them at the same time; a table then shows "
        "what each one got.");
    // ctx is captured by reference, so it has to outlive the parse that runs this callback.
    sub->callback([&ctx, opt] { ctx.exitCode = RunDownload(*opt, ctx); });
}

}  // namespace tavelin::cli
