/*
 * Turns an errno from opening or writing a port into advice a user can act on, and joins that
 * advice to the port's names for display. OpenFailureReason and WriteFailureReason pick wording by
 * error code, and for open errors also by device class. GroupToJoin supplies the group named in
 * permission advice. PortFailure::Describe puts the node path and the opened name in front of
 * whichever reason was stored.
 */
#include "port/port_failure.h"

#include <fmt/format.h>

#include <cctype>
#include <cerrno>
#include <system_error>

#include "port/sysfs_attr.h"

namespace tavelin {

std::string PortFailure::Describe() const {
    const std::string dev = device.starts_with("\\\\?\\") ? "USB printer" : device;
    std::string names;
    if (path.empty())
        names = dev;
    else if (dev.empty() || dev.find(path) != std::string::npos)
        names = path;
    else
        names = fmt::format("{} ({})", path, dev);
    return names + " " + reason;
}

// The node's own group wins unless it is empty, "root", or begins with a digit; otherwise the
// class decides. For a Network node the result is the phrase "that owns <path>", which
// OpenFailureReason recognises by its prefix.
std::string GroupToJoin(const std::string& path, DeviceClass cls) {
    const auto own = GroupOfNode(path);
    if (!own.empty() && own != "root" && !std::isdigit(static_cast<unsigned char>(own[0])))
        return own;
    switch (cls) {
        case DeviceClass::Serial:
            return "dialout";
        case DeviceClass::Parallel:
        case DeviceClass::UsbPrinter:
            return "lp";
        default:
            // Not a group name but the tail of a sentence, so callers must test for the "that
            // owns" prefix before quoting it as a group.
            return "that owns " + path;
    }
}

// Only ENOENT and the permission errors depend on the full class, and ENXIO, ENODEV and EIO only
// on serial or not; every other code gives the same text for all classes.
std::string OpenFailureReason(int error, DeviceClass cls, const std::string& path) {
    const bool serial = cls == DeviceClass::Serial;
    switch (error) {
        case ENOENT:
            switch (cls) {
                case DeviceClass::Serial:
                    return "does not exist: is the adapter plugged in?";
                case DeviceClass::Parallel:
                    return "does not exist: is there a parallel port, with its driver loaded "
                           "(modprobe lp)?";
                case DeviceClass::UsbPrinter:
                    return "does not exist: is the printer plugged in and switched on?";
                case DeviceClass::File:
                    return "cannot be created: its folder does not exist";
                default:
                    return "does not exist";
            }
        case ENXIO:
        case ENODEV:
            return serial ? "has no device behind it: is the adapter plugged in?"
                          : "has no device behind it: is the printer plugged in and switched on?";
        case EIO:
            return serial ? "cannot be opened (input/output error): there may be no serial port "
                            "behind it"
                          : "cannot be opened (input/output error): is the printer switched on?";
        case EACCES:
        case EPERM: {
            if (cls == DeviceClass::File) return "cannot be written: permission denied";
            const auto g = GroupToJoin(path, cls);
            // With no group name, the usermod command is left out: path "/dev/foo" of class Other
            // gives "join the group that owns /dev/foo".
            if (g.starts_with("that owns"))
                return fmt::format("cannot be opened: permission denied: join the group {}", g);
            return fmt::format(
                "cannot be opened: permission denied: join group {0} (sudo usermod -aG {0} "
                "$USER, then log in again)",
                g);
        }
        case EBUSY:
            return "is in use by another program: close it and try again";
        case ECONNREFUSED:
            return "refused the connection: is this the printer's raw printing port (usually "
                   "9100)?";
        case ETIMEDOUT:
            return "did not answer: is the printer on and the address right?";
        case EHOSTUNREACH:
        case ENETUNREACH:
            return "cannot be reached: check the network and the address";
        case ENOTTY:
            return "is not a serial port (not a tty)";
        case EISDIR:
            return "is a folder, not a device or file";
        case ENAMETOOLONG:
            return "is a name longer than this system takes";
        default:
            // Codes not listed fall back to the system's own text, e.g. "cannot be opened: Invalid
            // argument" for EINVAL.
            return "cannot be opened: " + std::generic_category().message(error);
    }
}

// With delivered true, offset counts bytes the printer took; otherwise it counts bytes sent to the
// port. The phrase built first says which: EPIPE, offset 512 and delivered true give "went away
// after the printer took 512 bytes: ...".
std::string WriteFailureReason(int error, std::uint64_t offset, bool delivered) {
    const auto after = delivered ? fmt::format("after the printer took {} bytes", offset)
                                 : fmt::format("after {} bytes went out to the port", offset);
    switch (error) {
        case EIO:
            return fmt::format(
                "stopped with an input/output error {}: check the cable and that the printer is "
                "on",
                after);
        case ENODEV:
        case ENXIO:
            return fmt::format("went away {}: was it unplugged?", after);
        case EPIPE:
            return fmt::format(
                "went away {}: it closed the connection; is it on, and not busy "
                "with another job?",
                after);
        case ECONNRESET:
            return fmt::format("closed the connection {}: is the printer busy with another job?",
                               after);
        case ENOSPC:
        case EDQUOT:
            return fmt::format("is full after {} bytes", offset);
        case ETIMEDOUT:
            return fmt::format("stopped taking data {}: is the printer on, online and ready?",
                               after);
        default:
            return fmt::format("failed {}: {}", after, std::generic_category().message(error));
    }
}

}  // namespace tavelin
