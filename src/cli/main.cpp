#include <unistd.h>

#include <csignal>
#include <iostream>

#include "cli/cli.h"

int main(int argc, char** argv) {
    // A printer that closes its side is a failed write (EPIPE), told as such, not a silent end.
    std::signal(SIGPIPE, SIG_IGN);
    std::vector<std::string> args(argv + 1, argv + argc);
    tavelin::cli::CliStreams streams{std::cout, std::cerr, std::cin, isatty(STDERR_FILENO) == 1,
                                     isatty(STDIN_FILENO) == 1};
    return tavelin::cli::RunCli(args, streams);
}
