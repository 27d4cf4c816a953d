/*
 * Parses printer network addresses into a host and a decimal port, and writes them back as text.
 * ParseHostPort drops any path or query, takes a bracketed IPv6 host or the part before the last
 * colon, and checks the port against lowestPort..65535, falling back to kDefaultPrinterPort when
 * none is given. HostPortText puts brackets round any host that holds a colon.
 */
#include "port/host_port.h"

#include <fmt/format.h>

#include <charconv>

#include "port/device.h"

namespace tavelin {

HostPort ParseHostPort(std::string_view rest, int lowestPort, std::string_view example) {
    // Cuts at the first '/' or '?', so "printer:9100/queue?x" leaves "printer:9100".
    rest = rest.substr(0, rest.find_first_of("/?"));
    HostPort hp;
    std::string_view port;
    if (rest.starts_with('[')) {  // [v6 address]:port
        const auto close = rest.find(']');
        if (close == std::string_view::npos) throw TargetError("has an unclosed '['");
        hp.host = std::string(rest.substr(1, close - 1));
        const auto after = rest.substr(close + 1);
        if (after.starts_with(':')) port = after.substr(1);
    } else {
        const auto colon = rest.rfind(':');
        // With no colon, substr(0, npos) keeps the whole text as the host, and the port stays
        // empty so the default applies.
        hp.host = std::string(rest.substr(0, colon));
        if (colon != std::string_view::npos) port = rest.substr(colon + 1);
    }
    if (hp.host.empty()) throw TargetError(fmt::format("needs a host, as in {}", example));
    int number = kDefaultPrinterPort;
    if (!port.empty()) {
        const auto [ptr, ec] = std::from_chars(port.data(), port.data() + port.size(), number);
        if (ec != std::errc() || ptr != port.data() + port.size() || number < lowestPort ||
            number > 65535)
            throw TargetError(
                fmt::format("has port '{}': use a number from {} to 65535", port, lowestPort));
    }
    hp.port = std::to_string(number);
    return hp;
}

std::string HostPortText(const HostPort& hp) {
    // A host "::1" with port "9100" gives "[::1]:9100", while "printer" gives "printer:9100".
    return hp.host.find(':') == std::string::npos ? fmt::format("{}:{}", hp.host, hp.port)
                                                  : fmt::format("[{}]:{}", hp.host, hp.port);
}

}  // namespace tavelin
