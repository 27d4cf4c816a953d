#pragma once
// The command line as a function, so tests run it in-process.
#include <iosfwd>
#include <string>
#include <vector>

namespace tavelin::cli {

struct CliStreams {
    std::ostream& out;
    std::ostream& err;
    std::istream& in;
    bool errIsTerminal = false;
    bool inIsTerminal = false;
};

// args excludes the program name. Returns the exit code.
int RunCli(const std::vector<std::string>& args, const CliStreams& streams);

}  // namespace tavelin::cli
