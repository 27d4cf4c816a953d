#include <CLI/CLI.hpp>

#include "cli_context.h"

namespace tavelin::cli {

void AddRenderCommand(CLI::App& app, CliContext& ctx) {
    auto* sub = app.add_subcommand("render", "(not built yet)");
    sub->callback([&ctx] {
        ctx.err << "tavelin-cli render: not built yet\n";
        ctx.exitCode = kExitFailed;
    });
}

}  // namespace tavelin::cli
