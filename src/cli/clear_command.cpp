#include <CLI/CLI.hpp>

#include "cli_context.h"

namespace tavelin::cli {

void AddClearCommand(CLI::App& app, CliContext& ctx) {
    auto* sub = app.add_subcommand("clear", "(not built yet)");
    sub->callback([&ctx] {
        ctx.err << "tavelin-cli clear: not built yet\n";
        ctx.exitCode = kExitFailed;
    });
}

}  // namespace tavelin::cli
