#pragma once
// What a port item stands for on this machine and whether this user may open it, told the
// same way by the command line's port list and the window's tooltips and dialog.
#include <optional>
#include <string>
#include <string_view>

#include "port/port_assignments.h"
#include "port/port_list.h"
#include "port/sysfs_attr.h"

namespace tavelin {

// "yes", "no device node", "no: join group dialout (sudo usermod -aG dialout $USER, then log
// in again)", ...
std::string AccessAdvice(const PortInfo& port);

struct TargetStatus {
    std::string name;             // "COM3"
    std::string target;           // what it opens: "/dev/ttyS2", "socket://10.0.0.9:9100"
    bool assigned = false;        // from the assignments, not the item's own device
    std::optional<bool> present;  // nullopt: only a send can tell (network, CUPS)
    bool mayOpen = false;
    std::string access;   // in words, with what to do when the answer is no
    bool serial = false;  // a serial line: the chosen baud rate applies
};

// The status of a port item ("LPT1", "COM1".."COM4", "LPT2", "USB").
TargetStatus StatusOfItem(std::string_view name, const PortAssignments& assignments,
                          const SysfsRoots& roots = {});

}  // namespace tavelin
