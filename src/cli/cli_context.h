#pragma once
// What every subcommand gets: its streams and whether a person is at the other end.
#include <functional>
#include <iosfwd>
#include <string>

namespace CLI {
class App;
}

namespace tavelin::cli {

enum ExitCode : int { kExitOk = 0, kExitFailed = 1, kExitUsage = 2 };

// What --port takes, for the commands that talk to the printer.
inline constexpr const char* kPortOptionHelp =
    "LPT1, LPT2, COM1-COM4, USB, a device path, or serial:PATH?baud=N, parallel:PATH, "
    "socket://HOST:PORT, file:PATH, cups:QUEUE, ipp://HOST[:PORT]/printers/QUEUE; give it "
    "more than once to send to several printers at the same time";

struct CliContext {
    std::ostream& out;
    std::ostream& err;
    std::istream& in;
    bool errIsTerminal = false;  // progress bars only for a person watching
    bool inIsTerminal = false;   // questions only for a person who can answer
    int exitCode = kExitOk;
};

// A subcommand's callback: sets ctx.exitCode to what run returns; what run throws is reported
// as "tavelin-cli NAME: what" and fails the command.
std::function<void()> ExitCodeOf(CliContext& ctx, std::string name, std::function<int()> run);

// One per subcommand file; each adds its subcommand and a callback that sets ctx.exitCode.
void AddRenderCommand(CLI::App& app, CliContext& ctx);
void AddCheckCommand(CLI::App& app, CliContext& ctx);
void AddDownloadCommand(CLI::App& app, CliContext& ctx);
void AddClearCommand(CLI::App& app, CliContext& ctx);
void AddInspectCommand(CLI::App& app, CliContext& ctx);
void AddPortsCommand(CLI::App& app, CliContext& ctx);
void AddServeCommand(CLI::App& app, CliContext& ctx);
void AddPreviewCommand(CLI::App& app, CliContext& ctx);

}  // namespace tavelin::cli
