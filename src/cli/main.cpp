#include <unistd.h>

#include <csignal>

#include <iostream>

#include "cli/cli.h"

int main(int argc, char** argv) {
    // A reader that goes away is an error we report, naming the output, not a silent death.
    std::signal(SIGPIPE, SIG_IGN);
    std::vector<std::string> args(argv + 1, argv + argc);
    tavelin::cli::CliStreams streams{std::cout, std::cerr, std::cin, isatty(STDERR_FILENO) == 1,
                                     isatty(STDIN_FILENO) == 1};
    return tavelin::cli::RunCli(args, streams);
}
