#include "cli/cli.h"

#include <CLI/CLI.hpp>
#include <iostream>

#include "cli/cli_context.h"

namespace tavelin::cli {

int RunCli(const std::vector<std::string>& args, const CliStreams& streams) {
    CliContext ctx{streams.out, streams.err, streams.in, streams.errIsTerminal,
                   streams.inIsTerminal};
    CLI::App app{"Tavelin: download an Asian bitmap font into a label printer", "tavelin-cli"};
    app.require_subcommand(1);
    AddRenderCommand(app, ctx);
    AddCheckCommand(app, ctx);
    AddDownloadCommand(app, ctx);
    AddClearCommand(app, ctx);
    AddInspectCommand(app, ctx);
    AddPortsCommand(app, ctx);

    std::vector<std::string> reversed(args.rbegin(), args.rend());  // CLI11 takes them reversed
    try {
        app.parse(reversed);
    } catch (const CLI::CallForHelp& e) {
        streams.out << app.help();
        return kExitOk;
    } catch (const CLI::CallForAllHelp& e) {
        streams.out << app.help("", CLI::AppFormatMode::All);
        return kExitOk;
    } catch (const CLI::ParseError& e) {
        streams.err << "tavelin-cli: " << e.what() << "\n"
                    << "Run 'tavelin-cli --help' for usage.\n";
        return kExitUsage;
    }
    return ctx.exitCode;
}

}  // namespace tavelin::cli
