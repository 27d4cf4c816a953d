#pragma once
// TCom: the printer port one command opens, writes and closes.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "port/credentials.h"
#include "port/device.h"
#include "port/platform.h"
#include "port/port_codes.h"
#include "port/port_failure.h"

namespace tavelin {

// The system refused a serial port's line settings.
class PortStateError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// What happened on the way, beyond the first failure.
struct PortStats {
    std::uint64_t polls = 0;          // waits for a pending write, all writes together
    std::uint64_t pendingWrites = 0;  // writes the device could not take at once
    std::uint32_t giveUps = 0;        // writes that ran out of their time
    std::uint32_t ctsTimeouts = 0;    // clear-to-send waits that ran out
};

class TCom {
  public:
    // How long a write waits for a device that takes nothing before it gives up. They were
    // budgets of 1,000,000 and 4,000,000 polls with a 1-microsecond delay each; on Linux a
    // descriptor says when it can take more, so the waits block in the kernel instead, and the
    // budgets keep what those polls cost here: 3.1 s of CPU for 1,000,000, 13.1 s for
    // 4,000,000 (measured on a 2-core machine; the wall time under load came to 14 s and more).
    static constexpr int kByteWriteLimitMs = 3'000;
    static constexpr int kBufferWriteLimitMs = 13'000;
    // The front end's events are handled at least this often while anything waits.
    static constexpr int kPumpSliceMs = 20;
    // Clear-to-send has no event here that a wait could block on: it is read this often.
    static constexpr int kCtsReadIntervalMs = 10;
    static constexpr std::int32_t kLptTallyLimit = 10240;
    static constexpr int kReadyTries = 5;
    static constexpr double kReadyRetryDelayMs = 5;
    // Every caller passes it; it scaled time-outs a Linux line does not have, so nothing reads it.
    static constexpr int kDefaultTimeoutFactor = 100;
    static constexpr int kCtsWaitWholeSeconds = 3;  // gives up once more have passed
    static constexpr std::size_t kMaxDeviceName = 511;
    static constexpr std::uint32_t kQueueSize = 4096;
    static constexpr int kDefaultFinishStallMs = 10'000;

    TCom();
    explicit TCom(const PortPlatform& platform);
    ~TCom();
    TCom(const TCom&) = delete;
    TCom& operator=(const TCom&) = delete;

    std::unique_ptr<Device> Handle;  // null: no device open
    std::string DeviceName;
    std::int32_t PortKind = 0;
    // Milliseconds the writes have waited for the device since the last successful write (or the
    // last byte the printer took): the shared budget, in time.
    std::int32_t PollCount = 0;
    std::int32_t LptByteCount = 0;

    // The port a code names; true when it is open and ready.
    bool OpenPort(PortCode code, int TimeoutFactor);
    // Opens a device by name ("LPT1", "COM3", a USB printer path) with its kind's default setup.
    bool OpenDevice(std::string_view name, int TimeoutFactor);
    // The one entry point: "LPT1", "LPT2", "COM1".."COM4", "USB" (any case) by their code;
    // anything else as a device path or URI (serial:, parallel:, socket://, file:, cups:,
    // ipp://).
    bool OpenTarget(std::string_view target, int TimeoutFactor);
    // Closes the device if one is open; any number of times.
    void ClosePort();

    // SetPortState(baud, 'n', 8, 1); a serial: target's own settings win.
    void SetBaudRate(int baud);
    // Throws PortStateError when the system refuses the settings.
    void SetPortState(int baud, char parity, int dataBits, int stopBits);
    bool WaitClearToSend();
    bool IsParallelReady() const { return true; }
    // The system's text for the last error, at most 1023 characters.
    std::string FormatLastError() const;

    bool WriteBuffer(const void* data, int length);
    bool WriteByte(std::uint8_t byte);
    // The text up to any zero byte, CR, then LF unless the text begins with "Q".
    bool WriteLine(std::string_view text);
    // Sleeps until `ms` have passed on the counter (or it shows no advance), pumping messages at
    // least every 20 ms.
    double DelayMs(double ms);

    // Waits until the device has passed on everything; records a failure when it does not.
    // Call before ClosePort. True when every byte went out and nothing failed.
    bool Finish();
    // A serial line: the download applies the user's rate to it.
    bool IsSerial() const;

    // Called at least every 20 ms while anything waits (the GUI's event processing); may be
    // empty.
    void SetMessagePump(std::function<void()> pump) { pump_ = std::move(pump); }
    // Asked after every pump: true ends every wait at once, and the port takes no more bytes
    // (the front end's Stop). May be empty.
    void SetStopRequest(std::function<bool()> stop) { stop_ = std::move(stop); }
    bool Stopped() const { return stopped_; }
    // Asked when a print server wants a password; null: such a target fails at once.
    void SetCredentialsPrompt(CredentialsPrompt* prompt) { credentials_ = prompt; }
    // How long the writes wait for a device that takes nothing.
    void SetWriteLimits(int byteMs, int bufferMs) {
        byteLimitMs_ = byteMs;
        bufferLimitMs_ = bufferMs;
    }
    // Where "USB not ready" is shown; the platform's sink (stderr on Linux) unless set.
    void SetMessageSink(MessageSink& sink) { messages_ = &sink; }
    // How long Finish waits without progress before it gives up.
    void SetFinishStallLimit(int ms) { finishStallMs_ = ms; }

    const std::optional<PortFailure>& FirstFailure() const { return failure_; }
    // Bytes the device has taken since the last open.
    std::uint64_t BytesWritten() const;
    // Bytes the printer itself took, where the kernel can tell (see Device::BytesDelivered).
    std::optional<std::uint64_t> BytesDelivered() const;
    const PortStats& Stats() const { return stats_; }

  private:
    void ResetForOpen(std::string_view name);
    bool OpenExtended(std::string_view target);
    // The output queue of a serial open.
    void SetUpSerialQueues();
    bool ClearToSendAtOpen();
    bool IsLptName() const;
    bool HasNoLineSettings() const;
    bool Transfer(const std::uint8_t* data, std::size_t size, int limitMs);
    // Handles the front end's events; false, with the stop recorded, when it asks to stop.
    bool Pump();
    // Milliseconds on the platform's counter.
    double NowMs();
    bool ReadinessCheck();
    void Record(int error, std::string reason);
    void RecordOpenFailure(int error, const std::string& path, const std::string& reason);
    void RecordDeviceFailure();

    const PortPlatform& platform_;
    std::function<void()> pump_;
    std::function<bool()> stop_;
    MessageSink* messages_;
    CredentialsPrompt* credentials_ = nullptr;
    int finishStallMs_ = kDefaultFinishStallMs;
    int byteLimitMs_ = kByteWriteLimitMs;
    int bufferLimitMs_ = kBufferWriteLimitMs;
    bool stopped_ = false;
    bool extended_ = false;                         // opened through a target text, not a port name
    DeviceClass deviceClass_ = DeviceClass::Other;  // of the last open, by name or by target
    std::string path_;
    int lastError_ = 0;
    bool ctsStalled_ = false;
    std::uint64_t bytesAtClose_ = 0;
    std::optional<std::uint32_t> fixedBaud_;
    std::optional<char> fixedParity_;
    std::optional<int> fixedDataBits_;
    std::optional<int> fixedStopBits_;
    std::optional<PortFailure> failure_;
    PortStats stats_;
};

}  // namespace tavelin
