#pragma once
// Everything TCom needs from the system besides the device itself, as interfaces, so the
// real Linux pieces and the test fakes plug in the same way.
#include <cstdint>
#include <memory>
#include <string>

namespace tavelin {

class DeviceOpener;
class RegistryReader;

// A monotonic counter and its counts per second, and a sleep for waits that nothing signals.
class Counter {
  public:
    virtual ~Counter() = default;
    virtual std::int64_t Frequency() = 0;
    virtual std::int64_t Read() = 0;
    virtual void SleepMs(int ms) = 0;
};

// Seconds on a clock that only the clear-to-send wait reads.
class WallClock {
  public:
    virtual ~WallClock() = default;
    virtual double NowSeconds() = 0;
};

// Where the port layer shows the one message it has of its own ("USB not ready").
class MessageSink {
  public:
    virtual ~MessageSink() = default;
    virtual void ShowMessage(const std::string& text) = 0;
};

// Creates a reader of the device registry for one walk.
class RegistrySource {
  public:
    virtual ~RegistrySource() = default;
    virtual std::unique_ptr<RegistryReader> Open() = 0;
};

struct PortPlatform {
    DeviceOpener& devices;
    Counter& counter;
    WallClock& clock;
    MessageSink& messages;
    RegistrySource& registry;
};

// The real devices, counters and sysfs registry of this machine; "USB not ready" goes to stderr.
const PortPlatform& LinuxPortPlatform();

}  // namespace tavelin
