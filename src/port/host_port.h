#pragma once
// "HOST:PORT", "[v6 address]:PORT" or "HOST" alone, as printers' network addresses are written.
#include <string>
#include <string_view>

namespace tavelin {

inline constexpr int kDefaultPrinterPort = 9100;  // raw printing, as CUPS's socket:// uses

struct HostPort {
    std::string host;
    std::string port;  // decimal
};

// Anything after a '/' or '?' is not part of the address. The port is kDefaultPrinterPort unless
// given; `lowestPort` 0 lets a listener ask for any free port. Throws TargetError with the
// reason, to follow the text it is about; `example` shows a good one.
HostPort ParseHostPort(std::string_view text, int lowestPort = 1,
                       std::string_view example = "socket://printer:9100");

// "host:port", or "[host]:port" for an IPv6 address.
std::string HostPortText(const HostPort& hp);

}  // namespace tavelin
