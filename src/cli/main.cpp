#include <unistd.h>

#include <iostream>

#include "cli/cli.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    tavelin::cli::CliStreams streams{std::cout, std::cerr, std::cin, isatty(STDERR_FILENO) == 1,
                                     isatty(STDIN_FILENO) == 1};
    return tavelin::cli::RunCli(args, streams);
}
