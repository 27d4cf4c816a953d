#pragma once
// The Linux backends, one file each: device nodes (ttys and raw printer nodes), serial targets,
// TCP sockets, files and CUPS queues. target_schemes.cpp maps target texts onto them.
#include <memory>
#include <string>
#include <string_view>

#include "port/device.h"
#include "port/fd_device.h"
#include "port/syscalls.h"
#include "port/sysfs_attr.h"

namespace tavelin {

class CredentialsPrompt;

struct TargetContext {
    SysCalls& sys;
    int connectTimeoutMs = 10'000;
    SysfsRoots roots{};                        // where the console and the locks are told
    CredentialsPrompt* credentials = nullptr;  // asked when a CUPS server wants a password
};

struct OpenedNode {
    std::unique_ptr<Device> device;
    bool tty = false;
};

// Opens a device node for non-blocking writing: a tty becomes a serial device, anything else a
// raw one. Every node is ours alone while open (an advisory lock that holds against root too,
// and TIOCEXCL on a tty); a node another program holds, or the system console, is refused
// before anything is written. Throws DeviceError.
OpenedNode OpenDeviceNode(SysCalls& sys, const std::string& path, const SysfsRoots& roots = {});

// A tty device over an open descriptor; `pty` when it is a pseudo-terminal, whose other side
// the kernel cannot tell about.
std::unique_ptr<Device> MakeTtyDevice(SysCalls& sys, UniqueFd fd, std::string path, bool pty);

// The PortKind of an opened node: COM n and LPT for the table's nodes, then by path and type.
std::int32_t KindOfNode(const std::string& path, bool tty);

// The openers behind the target texts; `rest` is the text after the scheme.
OpenedTarget OpenPathTarget(std::string_view path, const TargetContext& ctx);
OpenedTarget OpenSerialTarget(std::string_view rest, const TargetContext& ctx);
OpenedTarget OpenParallelTarget(std::string_view rest, const TargetContext& ctx);
OpenedTarget OpenSocketTarget(std::string_view rest, const TargetContext& ctx);
OpenedTarget OpenFileTarget(std::string_view rest, const TargetContext& ctx);
OpenedTarget OpenCupsQueueTarget(std::string_view rest, const TargetContext& ctx);  // cups:
OpenedTarget OpenIppTarget(std::string_view rest, const TargetContext& ctx);        // ipp://

}  // namespace tavelin
