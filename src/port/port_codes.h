#pragma once
// The printer ports a user picks and the codes that name them.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace tavelin {

using PortCode = std::int32_t;

struct PortEntry {
    int ItemIndex;              // position in the port radio group
    std::string_view Caption;   // the radio item's text
    PortCode Code;
    std::string_view DeviceName;  // what TCom's DeviceName holds; empty for USB (found at open)
    std::string_view LinuxDevice; // the node behind it on this system; empty for USB
    bool Serial;
};

inline constexpr PortCode kUsbPortCode = 300;

inline constexpr std::array<PortEntry, 7> PortTable = {{
    {0, "LPT1", 0, "LPT1", "/dev/lp0", false},
    {1, "COM1", 1, "COM1", "/dev/ttyS0", true},
    {2, "COM2", 2, "COM2", "/dev/ttyS1", true},
    {3, "COM3", 3, "COM3", "/dev/ttyS2", true},
    {4, "COM4", 4, "COM4", "/dev/ttyS3", true},
    {5, "LPT2", 6, "LPT2", "/dev/lp1", false},
    {6, "USB(32bits only)", kUsbPortCode, "", "", false},
}};

// Item index 0..6 of the port group to its code: 0..4 as they are, 5 -> 6, 6 -> 300.
PortCode PortCodeOf(int itemIndex);

// The entry for a code of the table, or nullopt.
const PortEntry* PortEntryOf(PortCode code);

// "LPT1", "LPT2", "COM1".."COM4" and "USB" (any letter case) to their code.
std::optional<PortCode> PortCodeOfName(std::string_view name);

}  // namespace tavelin
