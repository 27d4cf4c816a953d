#pragma once
// The printer ports of this machine and whether this user may use them.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "port/sysfs_attr.h"

namespace tavelin {

struct PortInfo {
    enum class Kind { Serial, Parallel, UsbPrinter };
    Kind kind = Kind::Serial;
    std::string path;    // "/dev/ttyUSB0"
    std::string name;    // "COM1", "LPT2" for the nodes behind those ports; else empty
    std::string driver;  // "8250", "ftdi_sio", "usblp"; empty when unknown
    std::optional<std::uint16_t> vendorId;  // of the USB device it belongs to
    std::optional<std::uint16_t> productId;
    std::string manufacturer;
    std::string product;
    std::string serial;
    bool exists = false;         // the device node is there
    bool accessible = false;     // this user may open it for writing
    std::string group;           // the node's group: join it when not accessible
    bool pickedByUsb = false;    // the port "USB" opens this printer
    bool console = false;        // the system console: never sent to
    std::optional<int> inUseBy;  // the process that holds it for writing
};

// Serial ports with hardware behind them (ttyS with a UART, ttyUSB, ttyACM, ...), parallel
// ports (/dev/lpN) and USB printers (/dev/usb/lpN), in that order.
std::vector<PortInfo> ListPorts(const SysfsRoots& roots = {});

// A device node as ListPorts describes it, without the port's name and sysfs details: whether
// it is there, and whether this user may open it now.
PortInfo ProbeDeviceNode(const std::filesystem::path& node, const SysfsRoots& roots = {});

}  // namespace tavelin
