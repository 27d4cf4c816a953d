#pragma once
// The printer ports a user picks and the codes that name them.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavelin {

using PortCode = std::int32_t;

struct PortEntry {
    int ItemIndex;             // position in the port radio group
    std::string_view Caption;  // the radio item's text
    PortCode Code;
    std::string_view DeviceName;   // what TCom's DeviceName holds; empty for USB (found at open)
    std::string_view LinuxDevice;  // the node behind it on this system; empty for USB
    bool Serial;
    std::int32_t Kind;  // TCom's PortKind once it is open
};

inline constexpr PortCode kUsbPortCode = 300;

// PortKind values. The seven ports give 0 (parallel), 1..4 (COM n) and 300 (USB printer);
// targets beyond them give these too where they fit (/dev/lp0 is parallel, /dev/usb/lp1 a USB
// printer, /dev/ttyS2 is COM3) and their own kinds otherwise. Kinds from 300 up have no line
// pacing of their own and are best written in whole buffers.
inline constexpr std::int32_t kParallelKind = 0;
inline constexpr std::int32_t kSerialDeviceKind = 100;  // another tty: /dev/ttyUSB0, serial:...
inline constexpr std::int32_t kUsbPrinterKind = kUsbPortCode;
inline constexpr std::int32_t kRawDeviceKind = 400;  // any other device node
inline constexpr std::int32_t kSocketKind = 500;     // socket://HOST[:PORT]
inline constexpr std::int32_t kFileKind = 600;       // file:PATH
inline constexpr std::int32_t kCupsKind = 700;       // a CUPS queue

inline constexpr std::array<PortEntry, 7> PortTable = {{
    {0, "LPT1", 0, "LPT1", "/dev/lp0", false, kParallelKind},
    {1, "COM1", 1, "COM1", "/dev/ttyS0", true, 1},
    {2, "COM2", 2, "COM2", "/dev/ttyS1", true, 2},
    {3, "COM3", 3, "COM3", "/dev/ttyS2", true, 3},
    {4, "COM4", 4, "COM4", "/dev/ttyS3", true, 4},
    {5, "LPT2", 6, "LPT2", "/dev/lp1", false, kParallelKind},
    {6, "USB(32bits only)", kUsbPortCode, "", "", false, kUsbPrinterKind},
}};

// The name one types for an item: its device name, or "USB" (its caption is not a name).
constexpr std::string_view PortItemNameOf(const PortEntry& entry) {
    return entry.Code == kUsbPortCode ? std::string_view("USB") : entry.DeviceName;
}

// The seven items' names in the table's order: "LPT1", "COM1".."COM4", "LPT2", "USB".
std::vector<std::string> PortItemNames();

// Item index 0..6 of the port group to its code: 0..4 as they are, 5 -> 6, 6 -> 300.
PortCode PortCodeOf(int itemIndex);

// The entry for a code of the table, or nullopt.
const PortEntry* PortEntryOf(PortCode code);

// "LPT1", "LPT2", "COM1".."COM4" and "USB" (any letter case) to their code.
std::optional<PortCode> PortCodeOfName(std::string_view name);

// The entry whose Linux node is `path` ("/dev/ttyS2" -> COM3), or nullptr.
const PortEntry* PortEntryOfLinuxDevice(std::string_view path);

}  // namespace tavelin
