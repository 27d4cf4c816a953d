#include "port/cups/cups_target.h"

#include <cups/cups.h>
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cctype>

namespace tavelin {

namespace {

constexpr std::string_view kCupsScheme = "cups:";
constexpr std::string_view kIppScheme = "ipp://";
constexpr std::string_view kPrintersPath = "/printers/";

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               // Casting to unsigned char keeps tolower defined for bytes above 0x7F.
               return std::tolower(static_cast<unsigned char>(a)) ==
                      std::tolower(static_cast<unsigned char>(b));
           });
}

// CUPS refuses queue names with blanks, slashes, '#' or control characters.
bool IsQueueName(std::string_view name) {
    if (name.empty() || name.size() > 127) return false;
    return std::none_of(name.begin(), name.end(), [](char c) {
        auto u = static_cast<unsigned char>(c);
        // Bytes up to the space cover every control character and the blank, and 0x7F is DEL; an
        // empty name fails above, so "cups:" alone is refused.
        return u <= ' ' || u == 0x7F || c == '/' || c == '\\' || c == '#' || c == '?' ||
               c == '\'' || c == '"';
    });
}

}  // namespace

std::string CupsTarget::Describe() const {
    if (host.empty()) return fmt::format("CUPS queue \"{}\"", queue);
    return fmt::format("CUPS queue \"{}\" on {}:{}", queue, host, port);
}

bool IsCupsTarget(std::string_view text) {
    return StartsWithNoCase(text, kCupsScheme) || StartsWithNoCase(text, kIppScheme);
}

std::optional<CupsTarget> ParseCupsTarget(std::string_view text, std::string& error) {
    CupsTarget target;
    target.text = std::string(text);

    if (StartsWithNoCase(text, kCupsScheme)) {
        // The rest is taken as written, untrimmed: "CUPS:Office" gives queue "Office", while
        // "cups: Office" fails on its blank.
        target.queue = std::string(text.substr(kCupsScheme.size()));
        if (!IsQueueName(target.queue)) {
            error =
                "does not name a CUPS queue: write cups:QUEUE with a queue name that `lpstat -e` "
                "lists";
            return std::nullopt;
        }
        return target;
    }

    if (StartsWithNoCase(text, kIppScheme)) {
        std::array<char, 32> scheme{};
        std::array<char, 256> user{}, host{};
        std::array<char, 1024> resource{};
        int port = 0;
        std::string uri(text);
        http_uri_status_t status = httpSeparateURI(
            HTTP_URI_CODING_ALL, uri.c_str(), scheme.data(), static_cast<int>(scheme.size()),
            user.data(), static_cast<int>(user.size()), host.data(), static_cast<int>(host.size()),
            &port, resource.data(), static_cast<int>(resource.size()));
        std::string_view path = resource.data();
        if (status < HTTP_URI_STATUS_OK || host[0] == '\0' ||
            !StartsWithNoCase(path, kPrintersPath) ||
            !IsQueueName(path.substr(kPrintersPath.size()))) {
            error = "is not a CUPS printer address: write ipp://HOST[:PORT]/printers/QUEUE";
            return std::nullopt;
        }
        // The user part is parsed but not kept, and the queue is copied out of resource before the
        // array goes away.
        target.host = host.data();
        target.port = port;
        target.queue = std::string(path.substr(kPrintersPath.size()));
        return target;
    }

    error = "is not a CUPS target: write cups:QUEUE or ipp://HOST[:PORT]/printers/QUEUE";
    return std::nullopt;
}

}  // namespace tavelin
