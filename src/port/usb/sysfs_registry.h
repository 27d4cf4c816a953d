#pragma once
// The USB printer interfaces of this machine, built from sysfs as registry keys.
#include <filesystem>
#include <memory>
#include <vector>

#include "port/platform.h"
#include "port/sysfs_attr.h"
#include "port/usb/snapshot_registry.h"
#include "port/usb/usb_link.h"

namespace tavelin {

// The USB printers under sys/class/usbmisc (lpN), ordered by N.
std::vector<UsbPrinterId> UsbPrintersInSysfs(const SysfsRoots& roots);

// For each printer, under the USB printer class key: "##?#USB#VID_xxxx&PID_xxxx#...": "#\Control"
// with "Linked" 1 while dev/usb/lpN exists (else 0), "#\Device Parameters" with "Port Number"
// N + 1, and "#" with "SymbolicLink".
RegistrySnapshot UsbPrinterRegistry(const SysfsRoots& roots);

class SysfsRegistrySource : public RegistrySource {
  public:
    explicit SysfsRegistrySource(SysfsRoots roots = {}) : roots_(std::move(roots)) {}
    std::unique_ptr<RegistryReader> Open() override;

  private:
    SysfsRoots roots_;
};

// Hands out readers over a fixed snapshot.
class SnapshotRegistrySource : public RegistrySource {
  public:
    explicit SnapshotRegistrySource(RegistrySnapshot snapshot) : snapshot_(std::move(snapshot)) {}
    std::unique_ptr<RegistryReader> Open() override;

  private:
    RegistrySnapshot snapshot_;
};

}  // namespace tavelin
