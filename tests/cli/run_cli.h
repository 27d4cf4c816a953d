#pragma once
// Runs the command line in-process and keeps what it printed.
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli.h"

namespace tavelin::testing {

struct CliRun {
    int exitCode = -1;
    std::string out, err;
};

inline CliRun RunTavelin(const std::vector<std::string>& args, const std::string& input = "",
                         bool terminal = false) {
    std::ostringstream out, err;
    std::istringstream in(input);
    CliRun run;
    run.exitCode = cli::RunCli(args, cli::CliStreams{out, err, in, terminal, terminal});
    run.out = out.str();
    run.err = err.str();
    return run;
}

}  // namespace tavelin::testing
