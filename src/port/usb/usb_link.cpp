/*
 * Builds the instance string shared by an interface's key name and its link, and parses the node
 * number back out of such a link. UsbPrinterNodeOfPath reads the instance from its end, so it
 * depends on CleanSerial keeping '#' and '&' out of the serial part.
 */
#include "port/usb/usb_link.h"

#include <fmt/format.h>

#include <cctype>

#include "port/ascii_case.h"
#include "port/usb/usb_discovery.h"

namespace tavelin {

namespace {

// The instance part must not carry the separators of the path.
std::string CleanSerial(std::string_view serial) {
    std::string out;
    for (unsigned char c : serial)
        out += (std::isalnum(c) || c == '_' || c == '-' || c == '.') ? static_cast<char>(c) : '_';
    return out;
}

}  // namespace

std::string UsbInterfaceInstance(const UsbPrinterId& id) {
    const auto serial = CleanSerial(id.serial);
    // Vendor 0xABC, product 0x12, serial "S1" and node 3 give "USB#VID_0ABC&PID_0012#S1&LP3#" plus
    // the class; an empty serial drops the "&" as well.
    return fmt::format("USB#VID_{:04X}&PID_{:04X}#{}{}LP{}#{}", id.vendor, id.product, serial,
                       serial.empty() ? "" : "&", id.node, kUsbPrinterInterfaceClass);
}

std::string UsbInterfaceKeyName(const UsbPrinterId& id) {
    return "##?#" + UsbInterfaceInstance(id);
}

std::string UsbSymbolicLink(const UsbPrinterId& id) {
    return std::string(kUsbPathPrefix) + UsbInterfaceInstance(id);
}

std::optional<int> UsbPrinterNodeOfPath(std::string_view path) {
    if (!path.starts_with(kUsbPathPrefix) || !IsUsbPrinterPath(path)) return std::nullopt;
    const auto classAt = path.rfind("#{");
    if (classAt == std::string_view::npos) return std::nullopt;
    auto instance = path.substr(0, classAt);
    // If no '#' precedes, npos + 1 wraps to 0 and the whole prefix is kept.
    instance = instance.substr(instance.rfind('#') + 1);
    const auto amp = instance.rfind('&');
    // Continuing the example: "S1&LP3" gives "LP3", then "3", and so node 3.
    auto node = amp == std::string_view::npos ? instance : instance.substr(amp + 1);
    if (node.size() < 3 || !StartsWithNoCase(node, "LP")) return std::nullopt;
    node.remove_prefix(2);
    // At most six digits keeps n within int; a bare "LP" was already refused by the size check
    // above.
    if (node.size() > 6) return std::nullopt;
    int n = 0;
    for (unsigned char c : node) {
        if (!std::isdigit(c)) return std::nullopt;
        n = n * 10 + (c - '0');
    }
    return n;
}

}  // namespace tavelin
