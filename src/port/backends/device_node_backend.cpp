/*
 * Opens a device path for writing, wraps it as a terminal or a plain descriptor device, and names
 * the kind of port it is. OpenDeviceNode opens the node without blocking and refuses a node that
 * names a console. It takes an exclusive advisory lock, then probes with tcgetattr to choose
 * between MakeTtyDevice and FdDevice. The tty flag it returns lets KindOfNode and the target
 * openers set the kind and path of an OpenedTarget.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <filesystem>

#include "port/backends/backends.h"
#include "port/node_claims.h"
#include "port/port_codes.h"

namespace tavelin {

namespace {

// Unix98 pseudo-terminal slaves.
bool IsPtyDevice(dev_t rdev) {
    return major(rdev) >= 136 && major(rdev) <= 143;
}

}  // namespace

OpenedNode OpenDeviceNode(SysCalls& sys, const std::string& path, const SysfsRoots& roots) {
    // O_NOCTTY keeps a terminal opened here from becoming this process's controlling terminal.
    const int fd = sys.Open(path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, 0);
    if (fd < 0) {
        const int error = errno;
        // Another program set TIOCEXCL on the line.
        if (error == EBUSY)
            throw DeviceError(error, path, "open " + path,
                              InUseReason(LockHolderOfPath(path, roots)));
        throw DeviceError(error, path, "open " + path);
    }
    // From here on, every throw closes the descriptor through owned.
    UniqueFd owned(sys, fd);
    struct stat st {};
    // When fstat fails, st stays zeroed, and known guards every use of it. The console check and
    // the pty flag are then skipped, and a lock holder is looked up by path instead.
    const bool known = sys.Fstat(fd, &st) == 0;
    if (known && S_ISCHR(st.st_mode)) {
        if (const auto console = ConsoleNameOf(st.st_rdev, roots); !console.empty())
            throw DeviceError(EPERM, path, "open " + path, ConsoleReason(console));
    }
    // A flock failure other than EWOULDBLOCK is ignored and the open goes on; only a lock already
    // held elsewhere fails, and it is reported as EBUSY.
    if (sys.Flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK)
        throw DeviceError(EBUSY, path, "open " + path,
                          InUseReason(known ? LockHolderOf(st.st_dev, st.st_ino, roots)
                                            : LockHolderOfPath(path, roots)));
    termios attr{};
    // A successful tcgetattr is the test for a terminal, and the second field of the result
    // records it.
    if (sys.TcGetAttr(fd, &attr) == 0)
        return {MakeTtyDevice(sys, std::move(owned), path, known && IsPtyDevice(st.st_rdev)), true};
    return {std::make_unique<FdDevice>(sys, std::move(owned), path), false};
}

std::int32_t KindOfNode(const std::string& path, bool tty) {
    // The path as given is tried first; only then are symlinks resolved, falling back to the given
    // path when canonical fails.
    if (const auto* entry = PortEntryOfLinuxDevice(path)) return entry->Kind;
    std::error_code ec;
    auto real = std::filesystem::canonical(path, ec).string();
    if (ec) real = path;
    if (tty) {
        const auto* entry = PortEntryOfLinuxDevice(real);
        return entry != nullptr ? entry->Kind : kSerialDeviceKind;
    }
    // Non-terminals are classed by the prefix of the resolved path: /dev/usb/lp0 is a USB printer,
    // /dev/lp0 or /dev/parport0 is parallel, and anything else is raw.
    if (real.starts_with("/dev/usb/lp")) return kUsbPrinterKind;
    if (real.starts_with("/dev/lp") || real.starts_with("/dev/parport")) return kParallelKind;
    return kRawDeviceKind;
}

OpenedTarget OpenPathTarget(std::string_view path, const TargetContext& ctx) {
    const std::string p(path);
    auto node = OpenDeviceNode(ctx.sys, p, ctx.roots);
    OpenedTarget opened;
    opened.kind = KindOfNode(p, node.tty);
    opened.path = p;
    opened.device = std::move(node.device);
    return opened;
}

OpenedTarget OpenParallelTarget(std::string_view rest, const TargetContext& ctx) {
    if (rest.empty()) throw TargetError("needs a device path, as in parallel:/dev/lp0");
    auto opened = OpenPathTarget(rest, ctx);
    // The kind is forced to parallel whatever KindOfNode found for the path.
    opened.kind = kParallelKind;
    return opened;
}

}  // namespace tavelin
