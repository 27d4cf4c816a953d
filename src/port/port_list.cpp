/*
 * Finds this machine's printer ports by scanning sysfs class folders and device nodes under the
 * given roots, and describes each one. ListPorts runs three passes (serial ttys, parallel lpN
 * nodes, USB printer nodes), each sorted with trailing numbers compared as numbers. InfoOf fills a
 * PortInfo for every name, starting from ProbeDeviceNode, which checks the node itself for
 * existence, write access, group, console use and a lock holder. Every path is built from
 * roots.sys and roots.dev.
 */
#include "port/port_list.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <system_error>

#include "port/node_claims.h"
#include "port/port_codes.h"
#include "port/usb/sysfs_registry.h"
#include "port/usb/usb_discovery.h"
#include "port/usb/usb_link.h"

namespace tavelin {

namespace fs = std::filesystem;

namespace {

// "ttyS10" after "ttyS9": the number at the end counts as a number.
bool NaturalLess(const std::string& a, const std::string& b) {
    // Splits off the trailing digits: "ttyS10" becomes ("ttyS", 10), and a name without them, such
    // as "tty", gets -1 and so sorts before "tty0".
    auto split = [](const std::string& s) {
        auto i = s.size();
        while (i > 0 && std::isdigit(static_cast<unsigned char>(s[i - 1]))) --i;
        return std::pair{s.substr(0, i), i < s.size() ? std::stol(s.substr(i)) : -1L};
    };
    return split(a) < split(b);
}

// The port-table name is taken only for nodes not directly under a "usb" folder, because the
// lookup uses just the file name: /dev/usb/lp0 would otherwise take the name of /dev/lp0's port.
// An empty classEntry skips the driver and USB details.
PortInfo InfoOf(PortInfo::Kind kind, const fs::path& node, const fs::path& classEntry,
                const SysfsRoots& roots) {
    PortInfo info = ProbeDeviceNode(node, roots);
    info.kind = kind;
    if (const auto* entry = PortEntryOfLinuxDevice("/dev/" + node.filename().string());
        entry != nullptr && node.parent_path().filename() != "usb")
        info.name = std::string(entry->DeviceName);
    if (!classEntry.empty()) {
        std::error_code ec;
        // The driver is the last part of the device/driver link target, e.g. "usblp"; without the
        // link the field stays empty.
        const auto driver = fs::read_symlink(classEntry / "device" / "driver", ec);
        if (!ec) info.driver = driver.filename().string();
        if (const auto usb = UsbDeviceOf(classEntry / "device")) {
            info.vendorId = usb->vendor;
            info.productId = usb->product;
            info.manufacturer = usb->manufacturer;
            info.product = usb->productName;
            info.serial = usb->serial;
        }
    }
    return info;
}

// A missing or unreadable dir sets ec and yields an empty list rather than throwing.
std::vector<std::string> SortedNames(const fs::path& dir, auto keep) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec)) {
        auto name = e.path().filename().string();
        if (keep(e.path(), name)) names.push_back(std::move(name));
    }
    std::sort(names.begin(), names.end(), NaturalLess);
    return names;
}

// True only for the prefix followed by one or more digits: "lp0" and "lp12" pass, "lp" and "lpt1"
// do not.
bool IsNumbered(const std::string& name, std::string_view prefix) {
    return name.size() > prefix.size() && name.starts_with(prefix) &&
           std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                       [](unsigned char c) { return std::isdigit(c); });
}

}  // namespace

PortInfo ProbeDeviceNode(const fs::path& node, const SysfsRoots& roots) {
    PortInfo info;
    info.path = node.string();
    std::error_code ec;
    info.exists = fs::exists(node, ec);
    info.accessible = info.exists && ::access(node.c_str(), W_OK) == 0;
    info.group = info.exists ? GroupOfNode(node) : std::string();
    struct stat st {};
    if (info.exists && ::stat(node.c_str(), &st) == 0) {
        // A character device whose device number has a console name is marked as the console; the
        // lock holder is looked up by the node's device and inode from the same stat.
        info.console = S_ISCHR(st.st_mode) && !ConsoleNameOf(st.st_rdev, roots).empty();
        info.inUseBy = LockHolderOf(st.st_dev, st.st_ino, roots);
    }
    return info;
}

std::vector<PortInfo> ListPorts(const SysfsRoots& roots) {
    std::vector<PortInfo> ports;
    std::error_code ec;

    // A tty with a device behind it; a ttyS only when a UART answered (type 0: none).
    const auto ttyClass = roots.sys / "class" / "tty";
    // A tty needs a device link in its sysfs entry; a ttyS also needs a type attribute that is
    // neither empty nor "0".
    for (const auto& name : SortedNames(ttyClass, [&](const fs::path&p, const std::string&n) {
             if (!fs::exists(p / "device", ec)) return false;
             if (n.starts_with("ttyS")) {
                 const auto type = ReadSysfsAttr(p / "type");
                 return !type.empty() && type != "0";
             }
             return n.starts_with("tty");
         }))
        ports.push_back(InfoOf(PortInfo::Kind::Serial, roots.dev / name, ttyClass / name, roots));

    for (const auto& name : SortedNames(roots.dev, [](const fs::path&, const std::string& n) {
             return IsNumbered(n, "lp");
         })) {
        const auto cls = roots.sys / "class" / "printer" / name;
        ports.push_back(InfoOf(PortInfo::Kind::Parallel, roots.dev / name,
                               fs::exists(cls, ec) ? cls : fs::path(), roots));
    }

    SysfsRegistrySource registry(roots);
    // The node the "USB" port would open is worked out once, as a number: with a result of 1, only
    // "lp1" gets pickedByUsb.
    const auto picked = UsbPrinterNodeOfPath(FindUsbPrinterPath(registry, 1));
    const auto usbClass = roots.sys / "class" / "usbmisc";
    for (const auto& name : SortedNames(
             usbClass, [](const fs::path&, const std::string& n) { return IsNumbered(n, "lp"); })) {
        auto info =
            InfoOf(PortInfo::Kind::UsbPrinter, roots.dev / "usb" / name, usbClass / name, roots);
        info.pickedByUsb = picked && name == "lp" + std::to_string(*picked);
        ports.push_back(std::move(info));
    }
    return ports;
}

}  // namespace tavelin
