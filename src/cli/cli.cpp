/*
 * Runs one command line in-process: RunCli builds a CLI11 app whose eight subcommands share a
 * CliContext over the caller's streams. It parses the arguments and returns the exit code that the
 * chosen subcommand's callback stored. RunCli answers help, version and parse errors itself, from
 * the exceptions CLI11 throws. ExitCodeOf wraps a subcommand's work so its exceptions become exit
 * 1, and a custom formatter lays out --help-all.
 */
#include "cli/cli.h"

#include <fmt/format.h>

#include <CLI/CLI.hpp>
#include <iostream>

#include "cli/cli_context.h"
#include "profiles/version.h"

namespace tavelin::cli {

namespace {

// --help-all writes each subcommand under a heading of its own ("*tavelin-cli download*"), which
// help2man turns into a section of the manual page.
class AllHelpFormatter : public CLI::Formatter {
  public:
    // Only the All mode, from --help-all, is changed; ordinary help keeps CLI11's list.
    std::string make_subcommands(const CLI::App* app, CLI::AppFormatMode mode) const override {
        if (mode != CLI::AppFormatMode::All) return CLI::Formatter::make_subcommands(app, mode);
        std::string text;
        for (const CLI::App* sub : app->get_subcommands({})) text += make_expanded(sub);
        return text;
    }
    std::string make_expanded(const CLI::App* sub) const override {
        // A heading such as *tavelin-cli check* comes first, then the description, the options and
        // the footer if there is one.
        std::string text = "\n*" + sub->get_parent()->get_name() + " " + sub->get_name() + "*\n";
        text += sub->get_description() + "\n\n";
        for (const CLI::Option* opt : sub->get_options())
            text += make_option(opt, opt->get_positional());
        if (!sub->get_footer().empty()) text += "\n" + sub->get_footer() + "\n";
        return text;
    }
};

}  // namespace

std::function<void()> ExitCodeOf(CliContext& ctx, std::string name, std::function<int()> run) {
    // The name is moved into the lambda, which outlives the caller's string; ctx is held by
    // reference.
    return [&ctx, name = std::move(name), run = std::move(run)] {
        try {
            ctx.exitCode = run();
        } catch (const std::exception& e) {
            ctx.err << "tavelin-cli " << name << ": " << e.what() << "\n";
            ctx.exitCode = kExitFailed;
        }
    };
}

int RunCli(const std::vector<std::string>& args, const CliStreams& streams) {
    CliContext ctx{streams.out, streams.err, streams.in, streams.errIsTerminal,
                   streams.inIsTerminal};
    CLI::App app{"Tavelin: download an Asian bitmap font into a label printer", "tavelin-cli"};
    app.set_version_flag("--version", std::string("tavelin-cli ") + kVersion,
                         "Print the version and exit");
    // Exactly one subcommand; none or two is a parse error, exit 2.
    app.require_subcommand(1);
    AddRenderCommand(app, ctx);
    AddCheckCommand(app, ctx);
    AddDownloadCommand(app, ctx);
    AddClearCommand(app, ctx);
    AddInspectCommand(app, ctx);
    AddPreviewCommand(app, ctx);
    AddPortsCommand(app, ctx);
    AddServeCommand(app, ctx);
    // After the subcommands, which would otherwise inherit them.
    app.formatter(std::make_shared<AllHelpFormatter>());
    app.set_help_all_flag("--help-all", "Print the help of every subcommand and exit");
    app.footer(fmt::format(
        "Exit status: {} done; {} the job failed (refused font, port not "
        "opened, bytes lost, invalid stream); {} usage (bad arguments, "
        "unknown font family or file).",
        static_cast<int>(kExitOk), static_cast<int>(kExitFailed), static_cast<int>(kExitUsage)));

    // args carry no program name, as the benchmarks' calls show.
    std::vector<std::string> reversed(args.rbegin(), args.rend());  // CLI11 takes them reversed
    // CLI11's help and version signals derive from ParseError, so they are caught first; the last
    // handler sees only real errors.
    try {
        app.parse(reversed);
    } catch (const CLI::CallForHelp& e) {
        streams.out << app.help();
        return kExitOk;
    } catch (const CLI::CallForAllHelp& e) {
        streams.out << app.help("", CLI::AppFormatMode::All);
        return kExitOk;
    } catch (const CLI::CallForVersion& e) {
        streams.out << e.what() << "\n";
        return kExitOk;
    } catch (const CLI::ParseError& e) {
        streams.err << "tavelin-cli: " << e.what() << "\n"
                    << "Run 'tavelin-cli --help' for usage.\n";
        return kExitUsage;
    }
    // Set by whichever subcommand callback ran.
    return ctx.exitCode;
}

}  // namespace tavelin::cli
