/*
 * Provides the Linux pieces of the port platform: device and target opening, a nanosecond
 * monotonic counter, a steady clock and stderr messages, tied together in one shared PortPlatform.
 * LinuxDeviceOpener turns a name into a node path before opening it. It hands target texts to
 * OpenTargetText together with its syscalls and sysfs roots.
 */
#include "port/linux_platform.h"

#include <time.h>

#include <cerrno>
#include <chrono>
#include <cstdio>

#include "port/backends/backends.h"
#include "port/port_codes.h"
#include "port/target_schemes.h"
#include "port/usb/sysfs_registry.h"
#include "port/usb/usb_link.h"

namespace tavelin {

std::string LinuxDeviceOpener::PathOf(std::string_view name) const {
    // The USB entry has an empty DeviceName and is skipped, so an empty name never matches it.
    for (const auto& e : PortTable)
        if (!e.DeviceName.empty() && e.DeviceName == name) return std::string(e.LinuxDevice);
    if (const auto node = UsbPrinterNodeOfPath(name))
        return (devRoot_ / "usb" / ("lp" + std::to_string(*node))).string();
    if (name.starts_with("\\\\")) return {};  // a USB path this system did not make
    return std::string(name);
}

std::unique_ptr<Device> LinuxDeviceOpener::OpenName(std::string_view name) {
    const auto path = PathOf(name);
    // An empty path, which an unrecognised backslash name produces, fails here with ENOENT before
    // any open is tried.
    if (path.empty()) throw DeviceError(ENOENT, path, "open " + std::string(name));
    return OpenDeviceNode(sys_, path, roots_).device;
}

OpenedTarget LinuxDeviceOpener::OpenTarget(std::string_view target,
                                           CredentialsPrompt* credentials) {
    TargetContext ctx{sys_};
    ctx.roots = roots_;
    ctx.credentials = credentials;
    return OpenTargetText(target, ctx);
}

std::int64_t MonotonicCounter::Read() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

void MonotonicCounter::SleepMs(int ms) {
    if (ms <= 0) return;
    // 1500 ms becomes {1 s, 500000000 ns}.
    timespec ts{ms / 1000, static_cast<long>(ms % 1000) * 1'000'000};
    // nanosleep writes the time still left back into ts, so after a signal the wait resumes for
    // only the remainder; any other failure ends it.
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

double SteadyWallClock::NowSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void StderrMessageSink::ShowMessage(const std::string& text) {
    std::fprintf(stderr, "%s\n", text.c_str());
}

const PortPlatform& LinuxPortPlatform() {
    // Function-local statics are built once, on the first call, and live until the program exits,
    // so the references that platform holds stay valid.
    static LinuxDeviceOpener devices;
    static MonotonicCounter counter;
    static SteadyWallClock clock;
    static StderrMessageSink messages;
    static SysfsRegistrySource registry;
    static const PortPlatform platform{devices, counter, clock, messages, registry};
    return platform;
}

}  // namespace tavelin
