#pragma once
// Who else has a device node: the kernel's console, or another program holding its lock.
#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "port/sysfs_attr.h"

namespace tavelin {

// The character devices the kernel writes its console to: those /proc/consoles lists, those
// /sys/class/tty/console/active names, and /dev/console itself.
std::vector<dev_t> ConsoleDevices(const SysfsRoots& roots = {});

// The console's name for a device ("ttyS0") when it is one, else empty.
std::string ConsoleNameOf(dev_t rdev, const SysfsRoots& roots = {});

// The process that holds a flock on the node (dev and inode of the node itself, as /proc/locks
// lists them); nullopt when none does or it cannot be told.
std::optional<pid_t> LockHolderOf(dev_t dev, ino_t inode, const SysfsRoots& roots = {});

// The same for a node by path.
std::optional<pid_t> LockHolderOfPath(const std::string& path, const SysfsRoots& roots = {});

// "is in use by another program (process 4242): ..." with the holder when it can be found.
std::string InUseReason(std::optional<pid_t> holder);

// Why a console is refused, after the node's name.
std::string ConsoleReason(const std::string& consoleName);

}  // namespace tavelin
