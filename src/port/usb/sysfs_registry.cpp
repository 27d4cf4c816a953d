/*
 * Builds an in-memory registry of the USB printer interfaces found in sysfs, shaped like the keys
 * FindUsbPrinterPath walks. UsbPrintersInSysfs lists the lpN entries that resolve to a USB device,
 * UsbPrinterRegistry turns each one into its Control, Device Parameters and link values, and every
 * Open call wraps a snapshot in a fresh reader.
 */
#include "port/usb/sysfs_registry.h"

#include <algorithm>
#include <charconv>
#include <system_error>

#include "port/sysfs_attr.h"
#include "port/usb/usb_discovery.h"

namespace tavelin {

namespace fs = std::filesystem;

namespace {

// N of a name "lpN"; nullopt for any other name.
std::optional<int> LpNumber(std::string_view name) {
    // The size check demands at least one character after "lp", and from_chars must then consume
    // every remaining one, so "lp3x" or "lpr" gives nullopt.
    if (!name.starts_with("lp") || name.size() < 3) return std::nullopt;
    int n = 0;
    const auto* end = name.data() + name.size();
    const auto [ptr, ec] = std::from_chars(name.data() + 2, end, n);
    if (ec != std::errc() || ptr != end) return std::nullopt;
    return n;
}

}  // namespace

std::vector<UsbPrinterId> UsbPrintersInSysfs(const SysfsRoots& roots) {
    std::vector<UsbPrinterId> found;
    std::error_code ec;
    // Opened with an error code, a missing usbmisc directory yields no entries instead of
    // throwing.
    for (const auto& entry : fs::directory_iterator(roots.sys / "class" / "usbmisc", ec)) {
        const auto n = LpNumber(entry.path().filename().string());
        if (!n) continue;
        const auto usb = UsbDeviceOf(entry.path());
        if (!usb) continue;
        found.push_back({usb->vendor, usb->product, usb->serial, *n});
    }
    // Directory order is unspecified; sorting by number puts lp2 before lp10.
    std::sort(found.begin(), found.end(),
              [](const auto& a, const auto& b) { return a.node < b.node; });
    return found;
}

RegistrySnapshot UsbPrinterRegistry(const SysfsRoots& roots) {
    RegistrySnapshot snapshot;
    const std::string base(kUsbPrinterClassKey);
    // The class key is added even when no printer is found, so a reader can still open it and
    // simply find no subkeys.
    snapshot.AddKey(base);
    for (const auto& id : UsbPrintersInSysfs(roots)) {
        const auto key = base + "\\" + UsbInterfaceKeyName(id);
        std::error_code ec;
        // exists with an error code answers false on failure, so a node that cannot be checked
        // counts as unlinked.
        const bool linked = fs::exists(roots.dev / "usb" / ("lp" + std::to_string(id.node)), ec);
        snapshot.SetInteger(key + "\\#\\Control", "Linked", linked ? 1 : 0);
        // lp0 gets Port Number 1.
        snapshot.SetInteger(key + "\\#\\Device Parameters", "Port Number", id.node + 1);
        snapshot.SetString(key + "\\#", "SymbolicLink", UsbSymbolicLink(id));
    }
    return snapshot;
}

std::unique_ptr<RegistryReader> SysfsRegistrySource::Open() {
    // Each Open reads sysfs anew, so a reader reflects the devices present when it was opened.
    return std::make_unique<SnapshotRegistryReader>(UsbPrinterRegistry(roots_));
}

std::unique_ptr<RegistryReader> SnapshotRegistrySource::Open() {
    // snapshot_ is an lvalue here, so each reader gets its own copy and its own current key.
    return std::make_unique<SnapshotRegistryReader>(snapshot_);
}

}  // namespace tavelin
