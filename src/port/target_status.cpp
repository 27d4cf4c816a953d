/*
 * Works out, for a port item, what it would open and whether this user may open it, without
 * opening anything. StatusOfItem looks at an assigned target first, then at the USB printer search
 * for the USB item, then at the item's own device under the dev root. FromTarget sorts assigned
 * targets into device nodes, file: folders and the rest. FromNode turns a ProbeDeviceNode result
 * into the presence, the may-open flag and AccessAdvice's wording.
 */
#include "port/target_status.h"

#include <fmt/format.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include <system_error>

#include "port/ascii_case.h"
#include "port/port_codes.h"
#include "port/target_schemes.h"
#include "port/usb/sysfs_registry.h"
#include "port/usb/usb_discovery.h"
#include "port/usb/usb_link.h"

namespace tavelin {

namespace fs = std::filesystem;

std::string AccessAdvice(const PortInfo& p) {
    // The checks run in order, so a node that is both the console and in use is reported as the
    // console.
    if (!p.exists) return "no device node";
    if (p.console) return "no: the system console";
    if (p.inUseBy) return fmt::format("in use by process {}", *p.inUseBy);
    if (p.accessible) return "yes";
    // Joining a group cannot help when the group is root or unknown, so no usermod advice is
    // given.
    if (p.group.empty() || p.group == "root") return "no: needs root";
    return fmt::format("no: join group {0} (sudo usermod -aG {0} $USER, then log in again)",
                       p.group);
}

namespace {

// A character device of a tty driver (serial lines, USB adapters, pseudo-terminals), by the
// drivers the kernel lists with their majors and minors; nothing is opened.
bool IsTtyNode(const fs::path& node) {
    struct stat st {};
    if (::stat(node.c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) return false;
    std::ifstream drivers("/proc/tty/drivers");
    // "serial               /dev/ttyS       4 64-111 serial"
    for (std::string line; std::getline(drivers, line);) {
        std::istringstream fields(line);
        std::string name, prefix, minors, type;
        unsigned major = 0;
        // Lines with fewer than five fields or another major are skipped, as are drivers whose
        // type starts with "system".
        if (!(fields >> name >> prefix >> major >> minors >> type) ||
            major != ::major(st.st_rdev) || type.starts_with("system"))
            continue;
        unsigned first = 0, last = 0;
        // The minors field is a range or one number: with the example line, major 4 with minor 65
        // matches and minor 40 does not; a field that will not parse skips the line.
        const auto dash = minors.find('-');
        try {
            first = unsigned(std::stoul(minors.substr(0, dash)));
            last =
                dash == std::string::npos ? first : unsigned(std::stoul(minors.substr(dash + 1)));
        } catch (const std::exception&) {
            continue;
        }
        if (::minor(st.st_rdev) >= first && ::minor(st.st_rdev) <= last) return true;
    }
    return false;
}

void FromNode(TargetStatus& status, const fs::path& node, const SysfsRoots& roots) {
    const auto info = ProbeDeviceNode(node, roots);
    status.present = info.exists;
    status.mayOpen = info.exists && info.accessible && !info.console && !info.inUseBy;
    status.access = AccessAdvice(info);
}

void FromTarget(TargetStatus& status, const SysfsRoots& roots) {
    const auto& target = status.target;
    status.serial = GuessTargetClass(target) == DeviceClass::Serial;
    if (const auto node = NodeOfTarget(target); !node.empty()) {
        // A node counts as serial either by its target text or by its tty driver.
        status.serial = status.serial || IsTtyNode(node);
        FromNode(status, node, roots);
        return;
    }
    if (StartsWithNoCase(target, "file:")) {
        const fs::path file = target.substr(5);
        // A bare "file:out.prn" has no parent, so the current directory is checked for being a
        // writable folder; the file itself need not exist.
        const auto dir = file.has_parent_path() ? file.parent_path() : fs::path(".");
        std::error_code ec;
        status.present = fs::is_directory(dir, ec);
        status.mayOpen = *status.present && ::access(dir.c_str(), W_OK) == 0;
        status.access = !*status.present ? fmt::format("no: {} is not a folder", dir.string())
                        : status.mayOpen ? "yes"
                                         : fmt::format("no: {} is not writable", dir.string());
        return;
    }
    // Everything else, such as socket, CUPS and IPP targets, gets unknown presence but counts as
    // openable, because only a send can tell.
    status.present.reset();
    status.mayOpen = true;
    status.access = "not checked until a send: a network printer or print server";
}

}  // namespace

TargetStatus StatusOfItem(std::string_view name, const PortAssignments& assignments,
                          const SysfsRoots& roots) {
    TargetStatus status;
    status.name = PortItemName(name).value_or(std::string(name));
    if (auto assigned = assignments.TargetOf(status.name)) {
        status.assigned = true;
        status.target = *assigned;
        FromTarget(status, roots);
        return status;
    }
    const auto code = PortCodeOfName(status.name);
    const PortEntry* entry = code ? PortEntryOf(*code) : nullptr;
    if (entry == nullptr) {
        status.access = "not a port";
        return status;
    }
    if (entry->Code == kUsbPortCode) {
        SysfsRegistrySource registry(roots);
        // The node number that the USB search finds picks the node under dev/usb: node 0 gives
        // /dev/usb/lp0.
        const auto node = UsbPrinterNodeOfPath(FindUsbPrinterPath(registry, 1));
        if (!node) {
            status.target = "USB printer";
            status.present = false;
            status.access = "no USB printer found: is it plugged in and switched on?";
            return status;
        }
        status.target = (roots.dev / "usb" / ("lp" + std::to_string(*node))).string();
        FromNode(status, status.target, roots);
        return status;
    }
    // Only the file name of the entry's Linux device is kept, so the roots can move it:
    // "/dev/ttyS2" under the dev root /tmp/dev gives /tmp/dev/ttyS2.
    const fs::path node = roots.dev / fs::path(entry->LinuxDevice).filename();
    status.target = node.string();
    status.serial = entry->Serial;
    FromNode(status, node, roots);
    return status;
}

}  // namespace tavelin
