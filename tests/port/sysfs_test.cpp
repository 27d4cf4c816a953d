/*
 * Builds sysfs and /dev trees in a temporary folder and checks the code that reads them: the USB
 * printer registry made from sysfs, the choice of a printer node by port number, opening "usb"
 * through TCom, and the port listing. FakeSysfs writes attribute files and symlinks in the
 * kernel's layout. Each test fills one FakeSysfs and hands its roots() to the code under test.
 * Device nodes are plain files, so bytes a port writes to them can be read back afterwards.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "port/linux_platform.h"
#include "port/port_list.h"
#include "port/printer_port.h"
#include "port/usb/sysfs_registry.h"
#include "port/usb/usb_discovery.h"
#include "port/usb/usb_link.h"
#include "temp_dir.h"

namespace tavelin {
namespace {

namespace fs = std::filesystem;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteText;

// A sysfs and /dev tree laid out the way the kernel lays out USB and serial devices.
class FakeSysfs {
  public:
    // Both roots sit under the same temporary folder, so every consumer sees one consistent tree.
    SysfsRoots roots() const { return {dir_ / "sys", dir_ / "dev"}; }
    const TempDir& dir() const { return dir_; }

    // The device folder always hangs under the same PCI and usb1 parent. Manufacturer and product
    // strings are made from the ids, and the serial file is written only when a serial is given,
    // so readers must cope without it.
    fs::path UsbDevice(const std::string& port, const std::string& vendor,
                       const std::string& product, const std::string& serial = "") {
        const auto dev = dir_ / ("sys/devices/pci0000:00/usb1/" + port);
        WriteText(dev / "idVendor", vendor + "\n");
        WriteText(dev / "idProduct", product + "\n");
        WriteText(dev / "manufacturer", "Maker " + vendor + "\n");
        WriteText(dev / "product", "Model " + product + "\n");
        if (!serial.empty()) WriteText(dev / "serial", serial + "\n");
        return dev;
    }

    // Returning early on an existing symlink lets helpers link the same place twice without
    // create_symlink throwing.
    void Link(const fs::path& at, const fs::path& to) {
        if (fs::is_symlink(at)) return;
        fs::create_directories(at.parent_path());
        fs::create_symlink(to, at);
    }

    void Driver(const fs::path& device, const std::string& name) {
        const auto drv = dir_ / ("sys/bus/drivers/" + name);
        fs::create_directories(drv);
        Link(device / "driver", drv);
    }

    // The interface is named port + ":1.0" and gets usbmisc/lpN, a usblp driver link, and a class
    // link at sys/class/usbmisc/lpN that points back to the entry. The product id is always 0001.
    // With nodeExists false, /dev/usb/lpN is not made, which models a printer whose node is
    // missing.
    void UsbPrinter(const std::string& port, const std::string& vendor, int node,
                    bool nodeExists = true, const std::string& serial = "") {
        const auto iface = UsbDevice(port, vendor, "0001", serial) / (port + ":1.0");
        const auto entry = iface / "usbmisc" / ("lp" + std::to_string(node));
        fs::create_directories(entry);
        Driver(iface, "usblp");
        Link(entry / "device", iface);
        Link(dir_ / "sys/class/usbmisc" / ("lp" + std::to_string(node)), entry);
        if (nodeExists) WriteText(dir_ / "dev/usb" / ("lp" + std::to_string(node)), "");
    }

    // Every USB serial adapter gets the same ids (0403/6001), the serial FT123 and the ftdi_sio
    // driver, with the tty folder placed under the interface.
    void UsbSerial(const std::string& port, const std::string& tty) {
        const auto portDir = UsbDevice(port, "0403", "6001", "FT123") / (port + ":1.0") / tty;
        const auto entry = portDir / "tty" / tty;
        fs::create_directories(entry);
        Driver(portDir, "ftdi_sio");
        Link(entry / "device", portDir);
        Link(dir_ / "sys/class/tty" / tty, entry);
        WriteText(dir_ / "dev" / tty, "");
    }

    // The type file is what tells a line with a UART from one without. The listing test writes "4"
    // for one and "0" for the other.
    void Uart(const std::string& tty, const std::string& type) {
        const auto device = dir_ / "sys/devices/platform/serial8250";
        const auto entry = device / "tty" / tty;
        fs::create_directories(entry);
        WriteText(entry / "type", type + "\n");
        Driver(device, "serial8250");
        Link(entry / "device", device);
        Link(dir_ / "sys/class/tty" / tty, entry);
        WriteText(dir_ / "dev" / tty, "");
    }

    // A virtual tty gets no driver link and lives only under devices/virtual.
    void VirtualTty(const std::string& tty) {
        fs::create_directories(dir_ / "sys/devices/virtual/tty" / tty);
        Link(dir_ / "sys/class/tty" / tty, dir_ / "sys/devices/virtual/tty" / tty);
        WriteText(dir_ / "dev" / tty, "");
    }

  private:
    TempDir dir_;
};

// Subkeys come out in node order, lp0 then lp1. Each is "##?#USB#VID_xxxx&PID_xxxx#", then the
// serial with its space turned into '_' and "&" prepended to LPn ("SN_42&LP1"), or just "LPn" when
// there is no serial, then the interface class. Both printers are listed, even though only one
// vendor qualifies for the walk.
TEST(SysfsRegistry, BuildsOneInterfaceKeyPerUsbPrinter) {
    FakeSysfs sysfs;
    sysfs.UsbPrinter("1-1", "04b8", 0);  // a vendor the walk does not take
    sysfs.UsbPrinter("1-2", "1957", 1, true, "SN 42");
    const auto snap = UsbPrinterRegistry(sysfs.roots());
    const auto* base = snap.Find(kUsbPrinterClassKey);
    ASSERT_NE(base, nullptr);
    ASSERT_EQ(base->subkeys.size(), 2u);
    EXPECT_EQ(base->subkeys[0],
              "##?#USB#VID_04B8&PID_0001#LP0#" + std::string(kUsbPrinterInterfaceClass));
    EXPECT_EQ(base->subkeys[1],
              "##?#USB#VID_1957&PID_0001#SN_42&LP1#" + std::string(kUsbPrinterInterfaceClass));

    // lp0 has Port Number 1 but the wrong vendor: lp1 is the fallback.
    SysfsRegistrySource source(sysfs.roots());
    const auto path = FindUsbPrinterPath(source, 1);
    EXPECT_EQ(UsbPrinterNodeOfPath(path), 1);
    // PathOf maps the link the walk found back to the node file under the fake dev root, here
    // usb/lp1.
    LinuxDeviceOpener opener(RealSysCalls(), sysfs.roots().dev);
    EXPECT_EQ(opener.PathOf(path), (sysfs.roots().dev / "usb/lp1").string());
}

// Without /dev/usb/lp0 the printer gets no link, so the walk has nothing to return and gives an
// empty path.
TEST(SysfsRegistry, PrinterWithoutItsNodeIsNotLinked) {
    FakeSysfs sysfs;
    sysfs.UsbPrinter("1-1", "0677", 0, /*nodeExists=*/false);
    SysfsRegistrySource source(sysfs.roots());
    EXPECT_EQ(FindUsbPrinterPath(source, 1), "");
}

TEST(SysfsRegistry, UsbPortWritesToTheNodeDiscoveryFound) {
    FakeSysfs sysfs;
    sysfs.UsbPrinter("1-1", "0677", 0);
    sysfs.UsbPrinter("1-3", "1957", 3);
    LinuxDeviceOpener devices(RealSysCalls(), sysfs.roots().dev);
    MonotonicCounter counter;
    SteadyWallClock clock;
    StderrMessageSink messages;
    SysfsRegistrySource registry(sysfs.roots());
    // The platform is assembled from the real Linux pieces, rooted at the fake trees, so the whole
    // open path from "usb" to the node file is exercised.
    const PortPlatform platform{devices, counter, clock, messages, registry};

    TCom com(platform);
    // The target "usb" sends the open through the registry walk, which lands on lp0 here and not
    // lp3.
    ASSERT_TRUE(com.OpenTarget("usb", TCom::kDefaultTimeoutFactor));
    EXPECT_EQ(com.PortKind, kUsbPortCode);
    EXPECT_TRUE(IsUsbPrinterPath(com.DeviceName));
    EXPECT_EQ(UsbPrinterNodeOfPath(com.DeviceName), 0);
    EXPECT_FALSE(com.IsSerial());
    const std::string block(1000, 'x');
    EXPECT_TRUE(com.WriteBuffer(block.data(), 1000));
    EXPECT_TRUE(com.WriteLine("~X5"));
    EXPECT_TRUE(com.Finish());
    com.ClosePort();
    // The 1000-byte block plus WriteLine("~X5") gives 1005 bytes. "~X5" is 3 characters, so
    // WriteLine adds 2 bytes of line end.
    EXPECT_EQ(ReadBytes(sysfs.roots().dev / "usb/lp0").size(), 1005u);
    EXPECT_EQ(com.BytesWritten(), 1005u);
}

// Seven entries are made but only five are listed: ttyS1 (type "0") and the virtual tty0 are
// dropped. Serial ports come first (ttyS0, then ttyUSB0), then parallel lp0, then USB printers by
// node, so lp0 comes before lp1 even though it was made later. pickedByUsb marks the printer whose
// vendor the "usb" walk takes.
TEST(PortList, ListsSerialParallelAndUsbPrinterPorts) {
    FakeSysfs sysfs;
    sysfs.Uart("ttyS0", "4");
    sysfs.Uart("ttyS1", "0");  // no UART behind it
    sysfs.VirtualTty("tty0");
    sysfs.UsbSerial("1-4", "ttyUSB0");
    WriteText(sysfs.roots().dev / "lp0", "");
    sysfs.UsbPrinter("1-2", "04b8", 1);
    sysfs.UsbPrinter("1-1", "1957", 0, true, "ABC");

    const auto ports = ListPorts(sysfs.roots());
    ASSERT_EQ(ports.size(), 5u);
    EXPECT_EQ(ports[0].path, (sysfs.roots().dev / "ttyS0").string());
    EXPECT_EQ(ports[0].name, "COM1");
    EXPECT_EQ(ports[0].kind, PortInfo::Kind::Serial);
    EXPECT_EQ(ports[0].driver, "serial8250");
    EXPECT_FALSE(ports[0].vendorId.has_value());

    EXPECT_EQ(ports[1].path, (sysfs.roots().dev / "ttyUSB0").string());
    EXPECT_EQ(ports[1].name, "");
    EXPECT_EQ(ports[1].driver, "ftdi_sio");
    EXPECT_EQ(ports[1].vendorId, 0x0403);
    EXPECT_EQ(ports[1].productId, 0x6001);
    EXPECT_EQ(ports[1].serial, "FT123");

    EXPECT_EQ(ports[2].kind, PortInfo::Kind::Parallel);
    EXPECT_EQ(ports[2].name, "LPT1");

    EXPECT_EQ(ports[3].kind, PortInfo::Kind::UsbPrinter);
    EXPECT_EQ(ports[3].path, (sysfs.roots().dev / "usb/lp0").string());
    EXPECT_EQ(ports[3].vendorId, 0x1957);
    EXPECT_EQ(ports[3].driver, "usblp");
    EXPECT_TRUE(ports[3].pickedByUsb);
    EXPECT_EQ(ports[4].vendorId, 0x04b8);
    EXPECT_FALSE(ports[4].pickedByUsb);

    // All nodes are files this test created, so each must be present and accessible. A non-empty
    // group means one was found for every port, from the node or a default.
    for (const auto& p : ports) {
        EXPECT_TRUE(p.exists) << p.path;
        EXPECT_TRUE(p.accessible) << p.path;  // files this test made
        EXPECT_FALSE(p.group.empty()) << p.path;
    }
}

// Roots that do not exist yield an empty list rather than an exception.
TEST(PortList, NothingThereGivesNothing) {
    TempDir empty;
    EXPECT_TRUE(ListPorts({empty / "sys", empty / "dev"}).empty());
}

}  // namespace
}  // namespace tavelin
