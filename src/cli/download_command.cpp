#include <CLI/CLI.hpp>

#include "cli_context.h"

namespace tavelin::cli {

void AddDownloadCommand(CLI::App& app, CliContext& ctx) {
    auto* sub = app.add_subcommand("download", "(not built yet)");
    sub->callback([&ctx] {
        ctx.err << "tavelin-cli download: not built yet\n";
        ctx.exitCode = kExitFailed;
    });
}

}  // namespace tavelin::cli
