#pragma once
// A printer that is not here: the device, counter, clock, message sink and registry TCom sees,
// scripted and recorded by the tests.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "port/device.h"
#include "port/platform.h"
#include "port/usb/snapshot_registry.h"

namespace tavelin::testing {

// One line to a fake printer; shared between the device TCom holds and the test.
struct FakeLine {
    enum class Mode {
        TakeAll,  // every write done at once
        Pending,  // each write completes after `pollsToComplete` polls without waiting
        Never,    // writes stay pending for good
        Fail,     // takes up to `failAfter` bytes in all, then breaks with `failError`
    };
    Mode mode = Mode::TakeAll;
    int pollsToComplete = 0;
    std::uint64_t failAfter = 0;
    int failError = 5;  // EIO

    bool setStateOk = true;
    int setStateError = 22;  // EINVAL
    Cts cts = Cts::NoModemLines;

    // What happened.
    std::vector<std::uint8_t> taken;
    std::vector<std::uint8_t> kept;
    int writeCalls = 0;
    int completedCalls = 0;
    int awaitCalls = 0;
    int ctsReads = 0;
    int getStateCalls = 0;
    std::vector<SerialState> statesSet;
    std::vector<std::uint32_t> outputQueuesSet;
    bool open = false;
    int opens = 0;
    std::string path;
    std::int32_t kind = 0;  // for OpenTarget
};

class FakeDevice : public Device, public SerialLine {
  public:
    explicit FakeDevice(std::shared_ptr<FakeLine> line);
    ~FakeDevice() override;
    WriteResult Write(std::span<const std::uint8_t> data) override;
    bool Completed() override;
    bool AwaitRoom(int timeoutMs) override;
    void Flush() override {}
    std::uint64_t BytesTaken() const override { return line_->taken.size(); }
    std::uint64_t BytesKept() const override { return line_->kept.size(); }
    bool Drain(int stallLimitMs, int stalledForMs, const Pump& pump) override;
    SerialLine* Serial() override { return this; }
    bool GetState(SerialState& state) override;
    bool SetState(const SerialState& state) override;
    void SetOutputQueue(std::uint32_t bytes) override { line_->outputQueuesSet.push_back(bytes); }
    Cts ClearToSend() override;
    int LastError() const override { return error_; }
    bool Broken() const override { return broken_; }
    std::string Path() const override { return line_->path; }

  private:
    void Take();
    std::shared_ptr<FakeLine> line_;
    int pollsLeft_ = 0;
    int error_ = 0;
    bool broken_ = false;
    SerialState state_{4800, 1, 7, 2};
};

// Opens the lines a test put in; anything else does not exist.
class FakeOpener : public DeviceOpener {
  public:
    std::shared_ptr<FakeLine> Add(const std::string& name, std::int32_t kind = 0);
    std::unique_ptr<Device> OpenName(std::string_view name) override;
    std::string PathOf(std::string_view name) const override;
    OpenedTarget OpenTarget(std::string_view target, CredentialsPrompt* credentials) override;
    std::vector<std::string> opened;  // names and targets, in order

  private:
    std::map<std::string, std::shared_ptr<FakeLine>, std::less<>> lines_;
};

// Advances `step` counts at every reading.
class FakeCounter : public Counter {
  public:
    std::int64_t Frequency() override { return frequency; }
    std::int64_t Read() override {
        ++reads;
        now += step;
        return now;
    }
    std::int64_t frequency = 1'000'000'000;
    void SleepMs(int ms) override {
        ++sleeps;
        now += std::int64_t(ms) * (frequency / 1000);
    }
    std::int64_t step = 1'000'000;  // 1 ms a reading
    std::int64_t now = 0;
    std::int64_t reads = 0;
    int sleeps = 0;
};

class FakeClock : public WallClock {
  public:
    double NowSeconds() override {
        ++reads;
        now += step;
        return now;
    }
    double step = 0.5;
    double now = 1000;
    int reads = 0;
};

class FakeMessages : public MessageSink {
  public:
    void ShowMessage(const std::string& text) override { shown.push_back(text); }
    std::vector<std::string> shown;
};

class FakeRegistry : public RegistrySource {
  public:
    std::unique_ptr<RegistryReader> Open() override;
    RegistrySnapshot snapshot;
};

// Everything together, ready to hand to a TCom.
struct FakePlatform {
    FakeOpener devices;
    FakeCounter counter;
    FakeClock clock;
    FakeMessages messages;
    FakeRegistry registry;
    PortPlatform platform{devices, counter, clock, messages, registry};
};

}  // namespace tavelin::testing
