#pragma once
// The device seam under TCom: one open printer connection, written without blocking.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

namespace tavelin {

enum class WriteResult {
    Done,     // the device took every byte
    Pending,  // the device holds the rest and takes it as it can
    Failed,   // the device refused; LastError() tells why
};

// Line settings in the codes the port logic passes.
struct SerialState {
    std::uint32_t BaudRate = 0;
    std::uint8_t Parity = 0;    // 0 none, 1 odd, 2 even
    std::uint8_t ByteSize = 8;  // data bits
    std::uint8_t StopBits = 0;  // 0 one, 2 two
};

enum class Cts {
    Asserted,
    Low,
    NoModemLines,  // a pty or an adapter without handshake lines: nothing to wait for
    Unknown,       // the status could not be read
};

// What only a serial line has. Event masks and read time-outs have no counterpart here: nothing
// reads from the printer, and the port's own waits carry their limits.
class SerialLine {
  public:
    virtual ~SerialLine() = default;
    virtual bool GetState(SerialState& state) = 0;
    virtual bool SetState(const SerialState& state) = 0;
    // How many bytes the device collects before it hands them on.
    virtual void SetOutputQueue(std::uint32_t bytes) = 0;
    virtual Cts ClearToSend() = 0;
};

// Called between the short waits of the port so a front end stays alive: it handles the events
// waiting for it and answers false when the user asked to stop.
using Pump = std::function<bool()>;

class Device {
  public:
    virtual ~Device() = default;

    // Starts writing `data`. The device copies what it does not hand on at once and keeps it,
    // in order after what it kept before, so the caller's buffer may go away. Done: the bytes
    // are in the device's output queue and it has room for more; Pending: the queue is full
    // until the system takes some.
    virtual WriteResult Write(std::span<const std::uint8_t> data) = 0;
    // Whether the last write has completed (the queue has room again), without waiting.
    virtual bool Completed() = 0;
    // Blocks in the kernel for at most `timeoutMs` until the last write has completed; whether
    // it has.
    virtual bool AwaitRoom(int timeoutMs) = 0;
    // Hands what it keeps to the system, as much as the system takes now, without waiting.
    virtual void Flush() = 0;
    // Bytes the system has taken since the open, and bytes still kept here.
    virtual std::uint64_t BytesTaken() const = 0;
    virtual std::uint64_t BytesKept() const = 0;
    // Bytes the printer itself took (acknowledged by the peer, gone down the line), where the
    // kernel can tell; nullopt where it cannot (a pty, a file, a raw node).
    virtual std::optional<std::uint64_t> BytesDelivered() const { return std::nullopt; }
    // Waits until the device has passed on everything (the line is drained, the peer has it),
    // calling `pump` at least every 20 ms; gives up once nothing has moved for `stallLimitMs`,
    // counting the `stalledForMs` that had already gone by without progress, or when `pump`
    // answers false.
    virtual bool Drain(int stallLimitMs, int stalledForMs, const Pump& pump) = 0;

    // The line settings of a serial device; null for every other kind.
    virtual SerialLine* Serial() { return nullptr; }

    // The errno of the last operation that failed; 0 when none did.
    virtual int LastError() const = 0;
    // A write failed for good (the device went away, the peer closed): nothing more goes out.
    virtual bool Broken() const = 0;
    // The file system path or address behind the device, for messages.
    virtual std::string Path() const = 0;
    // What went wrong in words, when the device knows more than errno says (a print server's
    // own reason); empty otherwise.
    virtual std::string FailureReason() const { return {}; }
};

// What an open through a target gives back.
struct OpenedTarget {
    std::unique_ptr<Device> device;
    std::int32_t kind = 0;  // a PortKind of port_codes.h
    std::string path;
    // Line settings a serial: target fixes; they win over the rate a command asks for.
    std::optional<std::uint32_t> baud;
    std::optional<char> parity;
    std::optional<int> dataBits;
    std::optional<int> stopBits;
};

// A device that could not be opened: the system's reason and the path it concerns.
class DeviceError : public std::system_error {
  public:
    DeviceError(int error, std::string path, const std::string& what, std::string reason = {})
        : std::system_error(error, std::generic_category(), what),
          path_(std::move(path)),
          reason_(std::move(reason)) {}
    const std::string& path() const noexcept { return path_; }
    // A reason in words when errno alone does not say it (an unknown host name); else empty.
    const std::string& reason() const noexcept { return reason_; }

  private:
    std::string path_;
    std::string reason_;
};

// A target text that names nothing this program can open.
class TargetError : public std::invalid_argument {
  public:
    using std::invalid_argument::invalid_argument;
};

class CredentialsPrompt;

class DeviceOpener {
  public:
    virtual ~DeviceOpener() = default;
    // "LPT1", "LPT2", "COM1".."COM4", a USB printer path beginning "\\?\", or a device path.
    // Throws DeviceError.
    virtual std::unique_ptr<Device> OpenName(std::string_view name) = 0;
    // The Linux node a name stands for ("COM3" -> "/dev/ttyS2"); empty when it has none.
    virtual std::string PathOf(std::string_view name) const = 0;
    // A device path or URI (serial:, parallel:, socket://, file:, cups:, ipp://). Throws
    // DeviceError or TargetError. `credentials` is asked when a print server wants a password;
    // null: such a target fails at once.
    virtual OpenedTarget OpenTarget(std::string_view target, CredentialsPrompt* credentials) = 0;
};

}  // namespace tavelin
