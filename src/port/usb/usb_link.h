#pragma once
// How a Linux USB printer (/dev/usb/lpN) is named as a USB printer interface: the key name,
// the symbolic link, and the way back from the link to the node.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavelin {

struct UsbPrinterId {
    std::uint16_t vendor = 0;
    std::uint16_t product = 0;
    std::string serial;  // may be empty
    int node = 0;        // N of /dev/usb/lpN
};

// "USB#VID_1957&PID_0001#SERIAL&LP0#{28d78fad-...}": the instance the key name and link share.
std::string UsbInterfaceInstance(const UsbPrinterId& id);
// "##?#" + instance, as interface keys are named.
std::string UsbInterfaceKeyName(const UsbPrinterId& id);
// "\\?\" + instance, the stored link.
std::string UsbSymbolicLink(const UsbPrinterId& id);

// N of /dev/usb/lpN for a "\\?\USB..." path made from UsbSymbolicLink; nullopt for any other.
std::optional<int> UsbPrinterNodeOfPath(std::string_view path);

}  // namespace tavelin
