/*
 * Turns target texts into opened devices. A table maps each scheme prefix to its opener and usage
 * text, and SchemeOf picks the first prefix that the text starts with, ignoring case. The opener
 * then gets the rest of the text. A text with no known scheme that does not look like a URI is
 * opened as a device path. CanonicalTarget reduces port names, serial:, parallel: and plain paths
 * to one node path.
 */
#include "port/target_schemes.h"

#include "port/ascii_case.h"
#include "port/port_codes.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>

namespace tavelin {

namespace {

using TargetOpenerFn = OpenedTarget (*)(std::string_view rest, const TargetContext& ctx);

struct TargetScheme {
    std::string_view prefix;  // lower case; matched without regard to case
    TargetOpenerFn open;
    std::string_view usage;
};

// One line per backend.
constexpr TargetScheme kSchemes[] = {
    {"serial:", OpenSerialTarget, "serial:PATH?baud=N"},
    {"parallel:", OpenParallelTarget, "parallel:PATH"},
    {"socket://", OpenSocketTarget, "socket://HOST[:PORT]"},
    {"file:", OpenFileTarget, "file:PATH"},
    {"cups:", OpenCupsQueueTarget, "cups:QUEUE"},
    {"ipp://", OpenIppTarget, "ipp://HOST[:PORT]/printers/QUEUE"},
};

const TargetScheme* SchemeOf(std::string_view target) {
    for (const auto& s : kSchemes)
        if (StartsWithNoCase(target, s.prefix)) return &s;
    return nullptr;
}

// "name:" with a name of two or more letters, digits, '+', '-' or '.' that starts with a letter.
bool LooksLikeUri(std::string_view target) {
    const auto colon = target.find(':');
    // Because colon < 2 returns false, a one-letter prefix such as "C:" is not a scheme, and a
    // text with no colon is always a path.
    if (colon == std::string_view::npos || colon < 2) return false;
    if (!std::isalpha(static_cast<unsigned char>(target[0]))) return false;
    return std::all_of(
        target.begin(), target.begin() + static_cast<std::ptrdiff_t>(colon),
        [](unsigned char c) { return std::isalnum(c) || c == '+' || c == '-' || c == '.'; });
}

}  // namespace

bool HasKnownScheme(std::string_view target) {
    return SchemeOf(target) != nullptr;
}

std::string CanonicalTarget(std::string_view target) {
    std::string path;
    if (const auto code = PortCodeOfName(target)) {
        const auto* entry = PortEntryOf(*code);
        if (entry == nullptr || entry->LinuxDevice.empty()) return std::string(target);
        path = std::string(entry->LinuxDevice);
    } else if (StartsWithNoCase(target, "serial:")) {
        // Drops the seven characters of "serial:" and any query, so "serial:/dev/ttyS0?baud=9600"
        // leaves "/dev/ttyS0".
        path = std::string(target.substr(7, target.find('?') == std::string_view::npos
                                                ? std::string_view::npos
                                                : target.find('?') - 7));
    } else if (StartsWithNoCase(target, "parallel:")) {
        path = std::string(target.substr(9));
    } else if (SchemeOf(target) == nullptr && !LooksLikeUri(target)) {
        path = std::string(target);
    } else {
        // Socket, file, CUPS and IPP targets and unknown URIs name no node, so they come back
        // unchanged.
        return std::string(target);
    }
    std::error_code ec;
    const auto real = std::filesystem::canonical(path, ec);
    // A node that does not exist keeps its lexically normal text, so "/dev/./ttyS0" still gives
    // "/dev/ttyS0".
    return ec ? std::filesystem::path(path).lexically_normal().string() : real.string();
}

OpenedTarget OpenTargetText(std::string_view target, const TargetContext& ctx) {
    if (const auto* scheme = SchemeOf(target))
        return scheme->open(target.substr(scheme->prefix.size()), ctx);
    // An empty text or an unknown scheme gets a TargetError that lists the port names and each
    // scheme's usage.
    if (target.empty() || LooksLikeUri(target)) {
        std::string help =
            "is not a port, device or URI this program knows: use LPT1, LPT2, COM1 to COM4, USB, "
            "a device path such as /dev/ttyUSB0";
        for (const auto& s : kSchemes) help += ", " + std::string(s.usage);
        throw TargetError(help);
    }
    return OpenPathTarget(target, ctx);
}

}  // namespace tavelin
