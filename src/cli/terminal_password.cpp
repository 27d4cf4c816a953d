/*
 * Asks for a CUPS server password on ctx.err and reads one line from ctx.in. Echo is turned off on
 * standard input while reading when it is a terminal. The mutex makes concurrent requests prompt
 * one after another.
 */
#include "cli/terminal_password.h"

#include <termios.h>
#include <unistd.h>

#include <fmt/format.h>

#include <istream>
#include <ostream>
#include <string>

namespace tavelin::cli {

std::optional<std::string> TerminalPasswordPrompt::AskPassword(const std::string& host,
                                                               const std::string& queue,
                                                               const std::string& user) {
    std::lock_guard lock(mutex_);
    ctx_.err << fmt::format("Password for {} on the CUPS server {} (queue {}): ", user, host,
                            queue);
    ctx_.err.flush();
    termios before{};
    // tcgetattr fails when standard input is not a terminal; the line is then read as is, and
    // nothing needs restoring.
    const bool quiet = ::tcgetattr(STDIN_FILENO, &before) == 0;
    if (quiet) {
        termios noEcho = before;
        noEcho.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &noEcho);
    }
    std::string password;
    const bool got = static_cast<bool>(std::getline(ctx_.in, password));
    if (quiet) ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &before);
    // The user's Enter was not echoed, so a newline ends the prompt line.
    ctx_.err << "\n";
    // End of input and an empty line both mean no password.
    if (!got || password.empty()) return std::nullopt;
    return password;
}

}  // namespace tavelin::cli
