// A USB printer's attributes as sysfs shows them, whatever a device reports: vendor, product and
// serial lines, then the port number asked for. Written into a private tree, then looked up.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "port/usb/sysfs_registry.h"
#include "port/usb/usb_discovery.h"
#include "port/usb/usb_link.h"

namespace fs = std::filesystem;

namespace {

// Never destroyed: the exit handler that removes the tree runs after static destructors.
const fs::path& Tree() {
    static const auto* root = [] {
        auto* made = new fs::path(fs::temp_directory_path() /
                                  ("tavelin-usb-fuzz-" + std::to_string(getpid())));
        const auto& dir = *made;
        const auto dev = dir / "sys/devices/usb1/1-1";
        const auto iface = dev / "1-1:1.0";
        fs::create_directories(iface / "usbmisc/lp0");
        fs::create_directories(dir / "sys/class/usbmisc");
        fs::create_directories(dir / "dev/usb");
        fs::create_symlink(iface, iface / "usbmisc/lp0/device");
        fs::create_symlink(iface / "usbmisc/lp0", dir / "sys/class/usbmisc/lp0");
        std::ofstream(dir / "dev/usb/lp0").put('\0');
        std::atexit([] { fs::remove_all(Tree()); });
        return made;
    }();
    return *root;
}

std::string NextLine(std::string& rest) {
    const auto end = rest.find('\n');
    std::string line = rest.substr(0, end);
    rest = end == std::string::npos ? "" : rest.substr(end + 1);
    return line;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string rest(reinterpret_cast<const char*>(data), size);
    const auto dev = Tree() / "sys/devices/usb1/1-1";
    for (const char* attr : {"idVendor", "idProduct", "serial"})
        std::ofstream(dev / attr, std::ios::binary | std::ios::trunc) << NextLine(rest);
    const std::int32_t port = rest.empty() ? 1 : static_cast<unsigned char>(rest[0]) - 64;
    tavelin::SysfsRegistrySource registry({Tree() / "sys", Tree() / "dev"});
    try {
        const auto path = tavelin::FindUsbPrinterPath(registry, port);
        if (!path.empty() && !tavelin::IsUsbPrinterPath(path)) __builtin_trap();
        tavelin::UsbPrinterNodeOfPath(path);
    } catch (const std::exception&) {
    }
    tavelin::UsbPrinterNodeOfPath(NextLine(rest));
    return 0;
}
