/*
 * Registers the inspect subcommand, whose callback writes a message to stderr and sets the exit
 * code to kExitFailed.
 */
#include <CLI/CLI.hpp>

#include "cli_context.h"

namespace tavelin::cli {

void AddInspectCommand(CLI::App& app, CliContext& ctx) {
    auto* sub = app.add_subcommand("inspect", "(not built yet)");
    sub->callback([&ctx] {
        ctx.err << "tavelin-cli inspect: not built yet\n";
        ctx.exitCode = kExitFailed;
    });
}

}  // namespace tavelin::cli
