#include <CLI/CLI.hpp>

#include "cli_context.h"

namespace tavelin::cli {

void AddPortsCommand(CLI::App& app, CliContext& ctx) {
    auto* sub = app.add_subcommand("ports", "(not built yet)");
    sub->callback([&ctx] {
        ctx.err << "tavelin-cli ports: not built yet\n";
        ctx.exitCode = kExitFailed;
    });
}

}  // namespace tavelin::cli
