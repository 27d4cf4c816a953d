#pragma once
// Reading the attributes sysfs shows for devices.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace tavelin {

// Where sysfs, the device nodes and procfs are; tests point these at a tree of their own.
struct SysfsRoots {
    std::filesystem::path sys = "/sys";
    std::filesystem::path dev = "/dev";
    std::filesystem::path proc = "/proc";
};

// The name of the group that owns a node (its number when it has no name); empty when the node
// cannot be seen.
std::string GroupOfNode(const std::filesystem::path& node);

// The first line of an attribute file, trimmed; empty when it cannot be read.
std::string ReadSysfsAttr(const std::filesystem::path& file);

struct UsbDeviceInfo {
    std::uint16_t vendor = 0;
    std::uint16_t product = 0;
    std::string manufacturer;
    std::string productName;
    std::string serial;
};

// The USB device that `deviceDir` (a class entry such as sys/class/tty/ttyUSB0, or the device
// directory it links to) belongs to: the nearest directory above it with idVendor.
std::optional<UsbDeviceInfo> UsbDeviceOf(const std::filesystem::path& deviceDir);

}  // namespace tavelin
