#pragma once
// How the port asks the person at the front end for a print server's password. A front end
// that cannot ask (no terminal, no window) gives none, and the port fails at once instead of
// waiting for an answer nobody sees.
#include <optional>
#include <string>

namespace tavelin {

class CredentialsPrompt {
  public:
    virtual ~CredentialsPrompt() = default;
    // The password of `user` on the CUPS server at `host` for `queue`; nullopt when the person
    // declined or cannot be asked. May be called from a sending thread.
    virtual std::optional<std::string> AskPassword(const std::string& host,
                                                   const std::string& queue,
                                                   const std::string& user) = 0;
};

}  // namespace tavelin
