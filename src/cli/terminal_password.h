#pragma once
// A print server's password, asked on the terminal without echo.
#include <mutex>

#include "cli/cli_context.h"
#include "port/credentials.h"

namespace tavelin::cli {

class TerminalPasswordPrompt : public CredentialsPrompt {
  public:
    explicit TerminalPasswordPrompt(CliContext& ctx) : ctx_(ctx) {}
    std::optional<std::string> AskPassword(const std::string& host, const std::string& queue,
                                           const std::string& user) override;

  private:
    CliContext& ctx_;
    std::mutex mutex_;  // several printers may ask at once
};

}  // namespace tavelin::cli
