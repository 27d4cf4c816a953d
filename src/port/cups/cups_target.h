#pragma once
// A print queue of a CUPS server, named the way a user gives it as a port target.
#include <optional>
#include <string>
#include <string_view>

namespace tavelin {

struct CupsTarget {
    std::string text;  // as the user wrote it
    std::string host;  // empty: the user's own server (CUPS_SERVER, client.conf or local)
    int port = 0;      // 0 with an empty host
    std::string queue;

    // "queue Q on the CUPS server 127.0.0.1:631", for error texts.
    std::string Describe() const;
};

// True when the text uses a scheme that goes through CUPS ("cups:", "ipp://"), valid or not.
bool IsCupsTarget(std::string_view text);

// "cups:QUEUE" or "ipp://HOST[:PORT]/printers/QUEUE". On a malformed target returns nullopt
// and sets `error` to what is wrong and what the form is, to follow the target's text.
std::optional<CupsTarget> ParseCupsTarget(std::string_view text, std::string& error);

}  // namespace tavelin
