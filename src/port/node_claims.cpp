/*
 * Finds who else claims a device node. The kernel console is read from /proc/consoles,
 * /sys/class/tty/console/active and the fixed /dev/console number. A process holding a flock on
 * the node is read from /proc/locks. Each call reads these sources again from the given roots, and
 * a missing /proc file adds nothing. The reason functions build the sentences that follow a node's
 * name when that node is refused.
 */
#include "port/node_claims.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace tavelin {

namespace fs = std::filesystem;

namespace {

// "4:64" -> makedev(4, 64); `hex` for /proc/locks, which prints them in hexadecimal.
std::optional<dev_t> ParseDevice(const std::string& text, bool hex) {
    unsigned major = 0, minor = 0;
    // Both numbers must parse, so "4:64" gives makedev(4, 64), while text without a colon gives
    // nullopt.
    if (std::sscanf(text.c_str(), hex ? "%x:%x" : "%u:%u", &major, &minor) != 2)
        return std::nullopt;
    return makedev(major, minor);
}

struct Console {
    std::string name;
    dev_t device;
};

std::vector<Console> Consoles(const SysfsRoots& roots) {
    std::vector<Console> found;
    // "ttyS0                -W- (EC p a)    4:64"
    std::ifstream consoles(roots.proc / "consoles");
    for (std::string line; std::getline(consoles, line);) {
        std::istringstream words(line);
        std::string name, word, last;
        words >> name;
        while (words >> word) last = word;
        if (const auto dev = ParseDevice(last, false)) found.push_back({name, *dev});
    }
    // "tty0 ttyS0"
    std::istringstream active(ReadSysfsAttr(roots.sys / "class" / "tty" / "console" / "active"));
    for (std::string name; active >> name;)
        if (const auto dev =
                ParseDevice(ReadSysfsAttr(roots.sys / "class" / "tty" / name / "dev"), false))
            found.push_back({name, *dev});
    // 5:1 is /dev/console, and it is added even when both sources give nothing. A device can
    // appear more than once; ConsoleNameOf takes the first match, so a /proc/consoles name comes
    // before the sysfs one.
    found.push_back({"console", makedev(5, 1)});
    return found;
}

}  // namespace

std::vector<dev_t> ConsoleDevices(const SysfsRoots& roots) {
    std::vector<dev_t> devices;
    for (const auto& c : Consoles(roots)) devices.push_back(c.device);
    return devices;
}

std::string ConsoleNameOf(dev_t rdev, const SysfsRoots& roots) {
    for (const auto& c : Consoles(roots))
        if (c.device == rdev) return c.name;
    return {};
}

std::optional<pid_t> LockHolderOf(dev_t dev, ino_t inode, const SysfsRoots& roots) {
    // "1: FLOCK  ADVISORY  WRITE 4242 00:05:1234 0 EOF"; "->" lines are waiters.
    std::ifstream locks(roots.proc / "locks");
    for (std::string line; std::getline(locks, line);) {
        std::istringstream words(line);
        std::string id, kind, advisory, mode, where;
        long pid = 0;
        // Waiter lines carry "->" as their second word. Lock kinds other than FLOCK are skipped as
        // well.
        if (!(words >> id >> kind) || kind == "->" || kind != "FLOCK") continue;
        if (!(words >> advisory >> mode >> pid >> where)) continue;
        // The last colon splits "00:05:1234" into the hex device "00:05" and the decimal inode
        // "1234".
        const auto colon = where.rfind(':');
        if (colon == std::string::npos) continue;
        const auto device = ParseDevice(where.substr(0, colon), true);
        if (device && *device == dev &&
            std::strtoull(where.c_str() + colon + 1, nullptr, 10) == inode && pid > 0)
            return static_cast<pid_t>(pid);
    }
    return std::nullopt;
}

std::optional<pid_t> LockHolderOfPath(const std::string& path, const SysfsRoots& roots) {
    struct stat st {};
    // stat follows links and gives the st_dev and st_ino of the node itself, not the device it
    // stands for (st_rdev), which is how /proc/locks identifies it.
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return LockHolderOf(st.st_dev, st.st_ino, roots);
}

std::string InUseReason(std::optional<pid_t> holder) {
    if (holder)
        return fmt::format(
            "is in use by another program (process {}): wait until it has finished, or stop it",
            *holder);
    return "is in use by another program: close it and try again";
}

std::string ConsoleReason(const std::string& consoleName) {
    return fmt::format(
        "is the system console ({}): the kernel writes its messages there, so it is not "
        "used for a printer; connect the printer to another port and give that one "
        "(tavelin-cli ports lists them)",
        consoleName);
}

}  // namespace tavelin
