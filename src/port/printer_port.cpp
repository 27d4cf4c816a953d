/*
 * Drives one printer port at a time: opens it by port code, by a name that maps to a code, or by
 * an extended target text, then sets serial line settings, writes with bounded waits, drains and
 * closes it. Opening goes through platform_.devices and leaves an open Handle plus the class, path
 * and fixed line settings that later calls consult. Writes go through Transfer, which waits on the
 * handle, counts stalled milliseconds in PollCount and calls Pump so the caller can run its own
 * work or stop the job. Only the first failure is kept in failure_, with the port's names and a
 * byte count. A caller opens, writes, calls Finish, then ClosePort or lets the destructor close.
 */
#include "port/printer_port.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <system_error>

#include "port/ascii_case.h"
#include "port/usb/usb_discovery.h"

namespace tavelin {

namespace {

// 'O' or 'o' gives code 1, 'E' or 'e' gives 2; every other character, including 'n', gives 0.
std::uint8_t ParityCode(char parity) {
    switch (parity) {
        case 'O':
        case 'o':
            return 1;
        case 'E':
        case 'e':
            return 2;
        default:
            return 0;
    }
}

// What a target text most likely is, before it opens: for the advice when it does not.
DeviceClass GuessClass(std::string_view target) {
    // Checks run in this order, so "/dev/ttyUSB0" is Serial by its "/tty" part; scheme prefixes
    // ignore case, while /dev paths must match exactly.
    if (StartsWithNoCase(target, "serial:") || target.find("/tty") != std::string_view::npos)
        return DeviceClass::Serial;
    if (StartsWithNoCase(target, "parallel:") || target.starts_with("/dev/lp") ||
        target.starts_with("/dev/parport"))
        return DeviceClass::Parallel;
    if (target.starts_with("/dev/usb/lp")) return DeviceClass::UsbPrinter;
    if (StartsWithNoCase(target, "socket://")) return DeviceClass::Network;
    if (StartsWithNoCase(target, "file:")) return DeviceClass::File;
    if (StartsWithNoCase(target, "cups:") || StartsWithNoCase(target, "ipp://"))
        return DeviceClass::PrintServer;
    return DeviceClass::Other;
}

// Kinds 1 through 4 and kSerialDeviceKind are serial, the named kinds map one to one, and anything
// else is Other.
DeviceClass ClassOfKind(std::int32_t kind) {
    if ((kind >= 1 && kind <= 4) || kind == kSerialDeviceKind) return DeviceClass::Serial;
    switch (kind) {
        case kParallelKind:
            return DeviceClass::Parallel;
        case kUsbPrinterKind:
            return DeviceClass::UsbPrinter;
        case kSocketKind:
            return DeviceClass::Network;
        case kFileKind:
            return DeviceClass::File;
        case kCupsKind:
            return DeviceClass::PrintServer;
        default:
            return DeviceClass::Other;
    }
}

}  // namespace

TCom::TCom() : TCom(LinuxPortPlatform()) {}

// messages_ is taken from the same platform, so the notice shown by SetPortState goes to it.
TCom::TCom(const PortPlatform& platform) : platform_(platform), messages_(&platform.messages) {}

// Closing here flushes the handle and may record a failure for bytes the printer never took.
TCom::~TCom() {
    ClosePort();
}

// ---- opening ----------------------------------------------------------------------------

void TCom::ResetForOpen(std::string_view name) {
    // Closing first lets a failure recorded while closing still carry the previous DeviceName; the
    // fixed settings are cleared so a later SetBaudRate falls back to its defaults.
    ClosePort();
    DeviceName = std::string(name);
    PollCount = 0;
    ctsStalled_ = false;
    stopped_ = false;
    bytesAtClose_ = 0;
    path_.clear();
    fixedBaud_.reset();
    fixedParity_.reset();
    fixedDataBits_.reset();
    fixedStopBits_.reset();
}

// The USB code takes the path of the first printer found instead of the table's name, and that
// path must fit in kMaxDeviceName characters. Every failure is recorded before returning false.
bool TCom::OpenPort(PortCode code, int TimeoutFactor) {
    LptByteCount = 0;
    const auto* entry = PortEntryOf(code);
    if (entry == nullptr) {
        ResetForOpen("");
        Record(EINVAL, fmt::format("is not a port: there is no port with code {}", code));
        return false;
    }
    PortKind = entry->Kind;
    std::string name(entry->DeviceName);
    if (code == kUsbPortCode) {
        name = FindUsbPrinterPath(platform_.registry, 1);
        if (name.size() > kMaxDeviceName) {
            ResetForOpen(name);
            extended_ = false;
            deviceClass_ = DeviceClass::UsbPrinter;
            Record(ENAMETOOLONG, fmt::format("has a path of {} characters; at most {} fit",
                                             name.size(), kMaxDeviceName));
            return false;
        }
    }
    // Closing after a failed open releases a handle that opened but then failed its readiness or
    // CTS check.
    if (!OpenDevice(name, TimeoutFactor)) {
        ClosePort();
        return false;
    }
    return true;
}

bool TCom::OpenDevice(std::string_view name, int /*TimeoutFactor*/) {
    ResetForOpen(name);
    extended_ = false;
    // The class is guessed before opening so open errors get fitting advice: a name starting with
    // 'C' is Serial, one starting with "LPT" in any case is Parallel.
    deviceClass_ = !DeviceName.empty() && DeviceName[0] == 'C' ? DeviceClass::Serial
                   : StartsWithNoCase(DeviceName, "LPT")       ? DeviceClass::Parallel
                   : PortKind == kUsbPortCode                  ? DeviceClass::UsbPrinter
                                                               : DeviceClass::Other;
    // Set before opening so a failure names the node even when the error carries no path; after
    // success the handle's own path replaces it.
    path_ = platform_.devices.PathOf(name);
    try {
        Handle = platform_.devices.OpenName(name);
    } catch (const DeviceError& e) {
        lastError_ = e.code().value();
        // An empty name on the USB port means FindUsbPrinterPath found nothing, so the advice is
        // about the printer rather than a node.
        if (name.empty() && PortKind == kUsbPortCode) {
            Record(ENOENT,
                   "found no printer (none under /sys/class/usbmisc): is it plugged in "
                   "and switched on?");
        } else {
            RecordOpenFailure(lastError_, e.path().empty() ? path_ : e.path(), e.reason());
        }
        return false;
    }
    path_ = Handle->Path();
    // A USB printer node needs no line settings or handshake check, so opening ends here.
    if (IsUsbPrinterPath(DeviceName)) return true;
    if (!IsLptName()) {
        // SetPortState can throw PortStateError out of this call when the line refuses the
        // settings.
        SetBaudRate(9600);
        SetUpSerialQueues();
    }
    if (IsLptName()) return IsParallelReady();
    // For names not starting with 'C', WaitClearToSend finds no serial line and this returns true.
    return ClearToSendAtOpen();
}

bool TCom::ClearToSendAtOpen() {
    // The timeout is recorded only here, at open; WaitClearToSend itself records nothing.
    if (WaitClearToSend()) return true;
    Record(ETIMEDOUT,
           "does not assert clear-to-send (CTS) within 4 seconds: is the printer on and "
           "connected with a cable that carries the handshake lines?");
    return false;
}

bool TCom::OpenTarget(std::string_view target, int TimeoutFactor) {
    // Text that PortCodeOfName maps to a code opens through the port table; anything else goes to
    // OpenExtended.
    if (const auto code = PortCodeOfName(target)) return OpenPort(*code, TimeoutFactor);
    return OpenExtended(target);
}

bool TCom::OpenExtended(std::string_view target) {
    LptByteCount = 0;
    ResetForOpen(target);
    // extended_ makes IsSerial, IsLptName and HasNoLineSettings go by deviceClass_ instead of the
    // name. The guessed class only shapes open-failure advice; after success the class comes from
    // the kind the target opened as.
    extended_ = true;
    deviceClass_ = GuessClass(target);
    OpenedTarget opened;
    try {
        opened = platform_.devices.OpenTarget(target, credentials_);
    } catch (const TargetError& e) {
        lastError_ = EINVAL;
        Record(EINVAL, e.what());
        return false;
    } catch (const DeviceError& e) {
        lastError_ = e.code().value();
        RecordOpenFailure(lastError_, e.path(), e.reason());
        return false;
    }
    Handle = std::move(opened.device);
    path_ = opened.path;
    PortKind = opened.kind;
    deviceClass_ = ClassOfKind(opened.kind);
    // Line settings fixed by the target override the ones SetBaudRate is given, for every later
    // call until the next open.
    fixedBaud_ = opened.baud;
    fixedParity_ = opened.parity;
    fixedDataBits_ = opened.dataBits;
    fixedStopBits_ = opened.stopBits;
    // Only a serial target gets line settings and a CTS wait; a failed CTS check closes the handle
    // again so the port is not left open.
    if (deviceClass_ != DeviceClass::Serial) return true;
    SetBaudRate(9600);
    SetUpSerialQueues();
    if (ClearToSendAtOpen()) return true;
    ClosePort();
    return false;
}

void TCom::SetUpSerialQueues() {
    if (auto* line = Handle->Serial()) line->SetOutputQueue(kQueueSize);
}

// Flush runs before the counts are read, so bytesAtClose_ includes what the flush pushed out and
// BytesWritten still answers after the handle is gone. Bytes the handle still keeps at close
// become a timeout failure.
void TCom::ClosePort() {
    if (!Handle) return;
    Handle->Flush();
    bytesAtClose_ = Handle->BytesTaken();
    if (const auto kept = Handle->BytesKept(); kept > 0)
        Record(ETIMEDOUT, fmt::format("was closed before it took the last {} bytes ({} had gone "
                                      "out): is the printer on, online and ready?",
                                      kept, bytesAtClose_));
    Handle.reset();
}

// ---- kinds of port ----------------------------------------------------------------------

bool TCom::IsSerial() const {
    // Without an extended target, a name starting with 'C' counts as serial.
    return extended_ ? deviceClass_ == DeviceClass::Serial
                     : !DeviceName.empty() && DeviceName[0] == 'C';
}

bool TCom::IsLptName() const {
    // Only the exact names "LPT1" and "LPT2" count here, while HasNoLineSettings takes any name
    // starting with "LPT" in any case: "lpt3" has no line settings yet gets no readiness checks.
    return extended_ ? deviceClass_ == DeviceClass::Parallel
                     : DeviceName == "LPT1" || DeviceName == "LPT2";
}

bool TCom::HasNoLineSettings() const {
    return extended_ ? deviceClass_ != DeviceClass::Serial : StartsWithNoCase(DeviceName, "LPT");
}

// ---- line settings ----------------------------------------------------------------------

void TCom::SetBaudRate(int baud) {
    // Fixed settings win over the argument: a target fixing 19200 baud gets 19200 from
    // SetBaudRate(9600). Unfixed values default to no parity, 8 data bits and 1 stop bit.
    SetPortState(fixedBaud_ ? static_cast<int>(*fixedBaud_) : baud, fixedParity_.value_or('n'),
                 fixedDataBits_.value_or(8), fixedStopBits_.value_or(1));
}

void TCom::SetPortState(int baud, char parity, int dataBits, int stopBits) {
    if (HasNoLineSettings()) return;
    // On the USB port code the only effect is the "USB not ready" notice, and only when the name
    // is not a USB printer path.
    if (PortKind == kUsbPortCode) {
        if (!IsUsbPrinterPath(DeviceName)) messages_->ShowMessage("USB not ready");
        return;
    }
    SerialLine* line = Handle ? Handle->Serial() : nullptr;
    SerialState state{};
    // The current state is read first so fields other than these four keep the line's values;
    // without a line the state starts zeroed.
    if (line) line->GetState(state);
    state.BaudRate = static_cast<std::uint32_t>(baud);
    state.Parity = ParityCode(parity);
    state.ByteSize = static_cast<std::uint8_t>(dataBits & 0xFF);
    // 2 stop bits map to code 2; anything else, including 1, maps to code 0.
    state.StopBits = stopBits == 2 ? 2 : 0;
    if (line && line->SetState(state)) return;

    // EBADF with no handle, ENOTTY when the handle has no serial line, otherwise the handle's own
    // last error.
    lastError_ = !Handle ? EBADF : line ? Handle->LastError() : ENOTTY;
    const unsigned parityCode = state.Parity;
    const unsigned byteSize = state.ByteSize;
    const unsigned stopCode = state.StopBits;
    Record(lastError_,
           fmt::format("refused the line settings {} baud, {} data bits, parity code {}, stop "
                       "bits code {}: {}",
                       state.BaudRate, byteSize, parityCode, stopCode, FormatLastError()));
    // The failure is recorded and also thrown, so callers of SetBaudRate, OpenDevice and
    // OpenExtended among them, see it as an exception rather than a false return.
    throw PortStateError(fmt::format(
        "Set port state fault because {}\nBaudrate={};Parity={};Data length={};Stop bits={}",
        FormatLastError(), state.BaudRate, parityCode, byteSize, stopCode));
}

bool TCom::WaitClearToSend() {
    // A port that is closed or not serial is always clear; NoModemLines is treated as clear as
    // well.
    SerialLine* line = Handle && IsSerial() ? Handle->Serial() : nullptr;
    if (line == nullptr) return true;
    auto clear = [](Cts cts) { return cts == Cts::Asserted || cts == Cts::NoModemLines; };
    if (ctsStalled_) {
        // A wait already ran out and CTS has not come back: one look, no second long wait.
        if (clear(line->ClearToSend())) {
            ctsStalled_ = false;
            return true;
        }
        ++stats_.ctsTimeouts;
        return false;
    }
    // Clear at the first look: no time can have run out, so the clock need not be read.
    auto cts = line->ClearToSend();
    if (clear(cts)) return true;
    // The clock is read only after the first look fails.
    const double start = platform_.clock.NowSeconds();
    // The first pass reuses the value already read; later passes sleep kCtsReadIntervalMs, let
    // Pump run, then read CTS again. A stop ends the wait with false without marking the line
    // stalled.
    for (bool first = true;; first = false) {
        if (!first) {
            platform_.counter.SleepMs(kCtsReadIntervalMs);
            if (!Pump()) return false;
            cts = line->ClearToSend();
        }
        const double now = platform_.clock.NowSeconds();
        // Only whole seconds of difference count, in either direction: with a limit of 4, 4.9 s
        // truncates to 4 and the wait goes on, while 5.0 s ends it and marks the line stalled.
        if (std::trunc(std::fabs(now - start)) > kCtsWaitWholeSeconds) {
            ctsStalled_ = true;
            ++stats_.ctsTimeouts;
            return false;
        }
        if (clear(cts)) return true;
    }
}

std::string TCom::FormatLastError() const {
    // Empty when no error is stored; otherwise the system text, cut to at most 1023 characters.
    if (lastError_ == 0) return {};
    auto text = std::generic_category().message(lastError_);
    if (text.size() > 1023) text.resize(1023);
    return text;
}

// ---- writing ----------------------------------------------------------------------------

double TCom::NowMs() {
    return static_cast<double>(platform_.counter.Read()) * 1000.0 /
           static_cast<double>(platform_.counter.Frequency());
}

bool TCom::Pump() {
    // The pump callback runs on every call; stop_ is asked only until it first says yes, and
    // stopped_ then stays set until the next open, ending every wait that calls Pump.
    if (pump_) pump_();
    if (!stopped_ && stop_ && stop_()) {
        stopped_ = true;
        Record(ECANCELED, "was stopped before the printer took every byte");
    }
    return !stopped_;
}

// Waits until the handle reports the block done or has room, within a budget of limitMs
// milliseconds without progress, counted in PollCount. Returns false when stopped, when the device
// fails, or when the budget runs out.
bool TCom::Transfer(const std::uint8_t* data, std::size_t size, int limitMs) {
    if (stopped_) return false;
    WriteResult result = WriteResult::Failed;
    if (Handle) {
        result = Handle->Write({data, size});
        // A device that failed for good takes nothing more: no use waiting for it.
        if (result == WriteResult::Failed) {
            RecordDeviceFailure();
            return false;
        }
    } else {
        // With no handle the write counts as failed, so the loop below only sleeps until the
        // budget runs out.
        Record(EBADF, "is not open");
    }
    if (result != WriteResult::Done) {
        if (result == WriteResult::Pending) ++stats_.pendingWrites;
        // UINT64_MAX where the kernel cannot tell.
        auto deliveredOf = [this] {
            return Handle ? Handle->BytesDelivered().value_or(UINT64_MAX) : UINT64_MAX;
        };
        std::uint64_t delivered = deliveredOf();
        for (;;) {
            if (Handle && Handle->Completed()) break;
            // Budget spent: one look, no further wait.
            const int slice = std::clamp(limitMs - PollCount, 0, kPumpSliceMs);
            const double before = NowMs();
            const bool done =
                Handle ? Handle->AwaitRoom(slice) : (platform_.counter.SleepMs(slice), false);
            const double waited = NowMs() - before;
            ++stats_.polls;
            // Each pass adds the measured wait rounded up, at least 1, so zero-length slices still
            // use the budget; the sum saturates at INT32_MAX.
            PollCount = static_cast<std::int32_t>(std::min<double>(
                INT32_MAX, PollCount + std::max(1.0, std::ceil(std::max(0.0, waited)))));
            if (done) break;
            if (Handle) {
                if (Handle->Broken()) {
                    RecordDeviceFailure();
                    return false;
                }
                // A printer that takes bytes, however slowly, keeps the whole budget.
                if (const auto now = deliveredOf(); now != delivered) {
                    delivered = now;
                    PollCount = 0;
                }
            }
            if (!Pump()) return false;
            // Giving up leaves PollCount as it is, so a later Finish counts that wait as stall
            // time.
            if (PollCount > limitMs) {
                ++stats_.giveUps;
                return false;
            }
        }
    }
    // A serial line must still show CTS after the bytes are taken; only then is the budget reset
    // for the next write.
    if (!WaitClearToSend()) return false;
    PollCount = 0;
    return true;
}

bool TCom::ReadinessCheck() {
    // Tries up to kReadyTries times, with DelayMs between tries, which keeps pumping; success
    // restarts the byte tally at zero.
    for (int i = 0; i < kReadyTries; ++i) {
        if (IsParallelReady()) {
            LptByteCount = 0;
            return true;
        }
        DelayMs(kReadyRetryDelayMs);
    }
    return false;
}

bool TCom::WriteBuffer(const void* data, int length) {
    // Zero length succeeds before the pointer is checked; a negative length or null data sets
    // EINVAL without recording a failure.
    if (length == 0) return true;
    if (length < 0 || data == nullptr) {
        lastError_ = EINVAL;
        return false;
    }
    if (IsLptName()) {
        // Summed in 64 bits and stored saturated, so the tally cannot wrap. Once it passes
        // kLptTallyLimit the port must show ready before this block goes out, and a ready port
        // restarts the tally at zero.
        const auto sum = static_cast<std::int64_t>(LptByteCount) + length;
        LptByteCount = static_cast<std::int32_t>(std::min<std::int64_t>(sum, INT32_MAX));
        if (sum > kLptTallyLimit && !ReadinessCheck()) return false;
    }
    return Transfer(static_cast<const std::uint8_t*>(data), static_cast<std::size_t>(length),
                    bufferLimitMs_);
}

bool TCom::WriteByte(std::uint8_t byte) {
    // A single byte has byteLimitMs_ as its budget, separate from bufferLimitMs_ for blocks.
    return Transfer(&byte, 1, byteLimitMs_);
}

bool TCom::WriteLine(std::string_view text) {
    // Text after an embedded NUL is dropped. "ABC" goes out as "ABC\r\n", "Q1" as "Q1\r", and
    // empty text as "\r\n"; the LF write's result does not change the return value.
    text = text.substr(0, text.find('\0'));
    if (!WriteBuffer(text.data(), static_cast<int>(std::min<std::size_t>(text.size(), INT_MAX))))
        return false;
    if (!WriteByte(0x0D)) return false;
    if (text.empty() || text.front() != 'Q') WriteByte(0x0A);
    return true;
}

// Waits ms milliseconds by the counter, sleeping at most kPumpSliceMs at a time and pumping on
// each pass, so a stop ends it early; returns the milliseconds measured.
double TCom::DelayMs(double ms) {
    auto& counter = platform_.counter;
    const auto frequency = static_cast<double>(counter.Frequency());
    const auto start = counter.Read();
    double elapsed = 0;
    while (elapsed < ms) {
        const auto now = counter.Read();
        if (now > start) {
            elapsed = static_cast<double>(now - start) / frequency * 1000;
        } else {
            // No advance: a result no request can exceed, so the wait ends here.
            elapsed =
                (static_cast<double>(now) + 1.7976931348623157e308 - static_cast<double>(start)) /
                frequency * 1000;
        }
        if (elapsed < ms)
            counter.SleepMs(
                static_cast<int>(std::min<double>(kPumpSliceMs, std::ceil(ms - elapsed))));
        if (!Pump()) break;
    }
    return elapsed;
}

bool TCom::Finish() {
    if (!Handle) {
        Record(EBADF, "is not open");
        return false;
    }
    if (stopped_) return false;
    // Time the writes already waited without progress counts towards the stall.
    const int stalledFor = std::min(PollCount, finishStallMs_);
    // Drain calls Pump while it waits, so a stop can end it; the stop has already recorded its own
    // failure.
    if (!Handle->Drain(finishStallMs_, stalledFor, [this] { return Pump(); })) {
        if (stopped_) return false;
        if (Handle->Broken()) {
            RecordDeviceFailure();
        } else if (Handle->LastError() == ETIMEDOUT) {
            const auto kept = Handle->BytesKept();
            const auto delivered = Handle->BytesDelivered();
            Record(ETIMEDOUT,
                   fmt::format("took nothing for {} s; {}{}: is the printer on, online and ready?",
                               finishStallMs_ / 1000.0,
                               delivered
                                   ? fmt::format("the printer took {} bytes", *delivered)
                                   : fmt::format("{} bytes went out to the port", BytesWritten()),
                               kept > 0 ? fmt::format(" and {} more wait here", kept) : ""));
        } else {
            // Other errors go through WriteFailureReason, with ETIMEDOUT used when the handle
            // gives no code.
            const int error = Handle->LastError() != 0 ? Handle->LastError() : ETIMEDOUT;
            const auto delivered = BytesDelivered();
            Record(error, WriteFailureReason(error, delivered.value_or(BytesWritten()),
                                             delivered.has_value()));
        }
        return false;
    }
    // A clean drain still returns false when a failure was recorded earlier, such as a device
    // failure during the writes.
    return !failure_;
}

std::uint64_t TCom::BytesWritten() const {
    // After close, the count saved by ClosePort is returned.
    return Handle ? Handle->BytesTaken() : bytesAtClose_;
}

std::optional<std::uint64_t> TCom::BytesDelivered() const {
    return Handle ? Handle->BytesDelivered() : std::nullopt;
}

// ---- failures ---------------------------------------------------------------------------

void TCom::Record(int error, std::string reason) {
    // Later calls return at once. An empty DeviceName shows as "USB" on the USB port code and "the
    // port" otherwise; the offset is what the printer took when known, else what went out.
    if (failure_) return;
    std::string device = DeviceName;
    if (device.empty()) device = PortKind == kUsbPortCode ? "USB" : "the port";
    failure_ = PortFailure{std::move(device), path_, std::move(reason),
                           BytesDelivered().value_or(BytesWritten()), error};
}

void TCom::RecordOpenFailure(int error, const std::string& path, const std::string& reason) {
    // path_ takes the path the error was about, so the failure names that node; a reason from the
    // device layer wins over the generic advice.
    path_ = path;
    Record(error, reason.empty() ? OpenFailureReason(error, deviceClass_, path) : reason);
}

void TCom::RecordDeviceFailure() {
    if (failure_ || !Handle) return;
    // The handle's own reason text wins; without it the text comes from the error code, with EIO
    // used when the handle holds none.
    const int error = Handle->LastError() != 0 ? Handle->LastError() : EIO;
    auto reason = Handle->FailureReason();
    const auto delivered = Handle->BytesDelivered();
    Record(error, reason.empty()
                      ? WriteFailureReason(error, delivered.value_or(Handle->BytesTaken()),
                                           delivered.has_value())
                      : reason);
}

}  // namespace tavelin
