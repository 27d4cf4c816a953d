#pragma once
// The real pieces under TCom on Linux.
#include <filesystem>
#include <string>

#include "port/device.h"
#include "port/platform.h"
#include "port/syscalls.h"
#include "port/sysfs_attr.h"

namespace tavelin {

// The seven port names through port_codes.h, USB printer paths through their /dev/usb/lpN,
// other names as paths, and the target texts of target_schemes.cpp.
class LinuxDeviceOpener : public DeviceOpener {
  public:
    explicit LinuxDeviceOpener(SysCalls& sys = RealSysCalls(),
                               std::filesystem::path devRoot = "/dev", SysfsRoots roots = {})
        : sys_(sys), devRoot_(std::move(devRoot)), roots_(std::move(roots)) {}
    std::unique_ptr<Device> OpenName(std::string_view name) override;
    std::string PathOf(std::string_view name) const override;
    OpenedTarget OpenTarget(std::string_view target, CredentialsPrompt* credentials) override;

  private:
    SysCalls& sys_;
    std::filesystem::path devRoot_;
    SysfsRoots roots_;
};

// CLOCK_MONOTONIC in nanoseconds.
class MonotonicCounter : public Counter {
  public:
    std::int64_t Frequency() override { return 1'000'000'000; }
    std::int64_t Read() override;
    void SleepMs(int ms) override;
};

// A clock that does not jump when someone sets the time.
class SteadyWallClock : public WallClock {
  public:
    double NowSeconds() override;
};

class StderrMessageSink : public MessageSink {
  public:
    void ShowMessage(const std::string& text) override;
};

}  // namespace tavelin
