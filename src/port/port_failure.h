#pragma once
// The first thing that went wrong on a port, told so a user knows what to do about it.
#include <cstdint>
#include <string>

namespace tavelin {

struct PortFailure {
    std::string device;        // the name the port was opened by: "COM3", "socket://printer"
    std::string path;          // the node or address behind it: "/dev/ttyS2"
    std::string reason;        // what happened and what to do, after the names
    std::uint64_t offset = 0;  // bytes the printer (or, where it cannot be told, the port) took
    int error = 0;             // errno
    // "/dev/ttyS2 (COM3) does not exist: is the adapter plugged in?"
    std::string Describe() const;
};

enum class DeviceClass { Serial, Parallel, UsbPrinter, Network, File, PrintServer, Other };

std::string OpenFailureReason(int error, DeviceClass cls, const std::string& path);
// `delivered`: the offset is what the printer itself took, not just what went out to the port.
std::string WriteFailureReason(int error, std::uint64_t offset, bool delivered = false);
// The group whose members may open the node: its own group, else dialout for serial ports and
// lp for printer ports.
std::string GroupToJoin(const std::string& path, DeviceClass cls);

}  // namespace tavelin
