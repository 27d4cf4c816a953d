#pragma once
// The Linux device layer under a TCom, with system calls and counter a test may swap.
#include "fake_platform.h"
#include "port/linux_platform.h"
#include "port/syscalls.h"

namespace tavelin::testing {

struct RealPlatform {
    explicit RealPlatform(SysCalls& sys = RealSysCalls()) : devices(sys) {}
    LinuxDeviceOpener devices;
    MonotonicCounter counter;
    SteadyWallClock clock;
    FakeMessages messages;
    FakeRegistry registry;
    PortPlatform platform{devices, counter, clock, messages, registry};
};

}  // namespace tavelin::testing
