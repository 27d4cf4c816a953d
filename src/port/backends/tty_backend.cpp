// Serial ports on termios. Binary data must pass untouched, so the line is always raw. Where the
// port has modem lines the kernel paces the output by CTS too (CRTSCTS), so bytes already handed
// over cannot overrun a printer that lowered CTS.
#include <sys/ioctl.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <utility>

#include "port/backends/backends.h"
#include "port/port_codes.h"

namespace tavelin {

namespace {

// Maps numeric rates to termios speed constants. The trailing {0, B0} entry lets RateOf report B0
// as 0, while SpeedOf refuses 0, so the hang-up speed can never be requested.
constexpr std::array<std::pair<std::uint32_t, speed_t>, 31> kSpeeds = {{
    {50, B50},
    {75, B75},
    {110, B110},
    {134, B134},
    {150, B150},
    {200, B200},
    {300, B300},
    {600, B600},
    {1200, B1200},
    {1800, B1800},
    {2400, B2400},
    {4800, B4800},
    {9600, B9600},
    {19200, B19200},
    {38400, B38400},
    {57600, B57600},
    {115200, B115200},
    {230400, B230400},
    {460800, B460800},
    {500000, B500000},
    {576000, B576000},
    {921600, B921600},
    {1000000, B1000000},
    {1152000, B1152000},
    {1500000, B1500000},
    {2000000, B2000000},
    {2500000, B2500000},
    {3000000, B3000000},
    {3500000, B3500000},
    {4000000, B4000000},
    {0, B0},
}};

// Linear search; a rate not in the table, such as 14400, gives nullopt, which SetState rejects
// with EINVAL.
std::optional<speed_t> SpeedOf(std::uint32_t baud) {
    for (const auto& [rate, speed] : kSpeeds)
        if (rate == baud && rate != 0) return speed;
    return std::nullopt;
}

// A speed missing from the table also yields 0, the same as B0.
std::uint32_t RateOf(speed_t speed) {
    for (const auto& [rate, s] : kSpeeds)
        if (s == speed) return rate;
    return 0;
}

// A terminal device that also serves as its own SerialLine. modemLines_ decides whether CTS flow
// control is set and queried, and pty_ turns off delivery counting.
class TtyDevice : public FdDevice, public SerialLine {
  public:
    TtyDevice(SysCalls& sys, UniqueFd fd, std::string path, bool modemLines, bool pty)
        : FdDevice(sys, std::move(fd), std::move(path)), modemLines_(modemLines), pty_(pty) {}
    // The next program may open the line again, root or not.
    ~TtyDevice() override { sys().Ioctl(fd(), TIOCNXCL, nullptr); }

    // What left down the line: taken less the kernel's output queue. A pty's queue always reads
    // 0 though its other side may not have read yet, so there the kernel cannot tell.
    std::optional<std::uint64_t> BytesDelivered() const override {
        if (pty_) return std::nullopt;
        int queued = 0;
        if (sys().Ioctl(fd(), TIOCOUTQ, &queued) != 0) return std::nullopt;
        // For example, 1000 bytes taken with 200 still queued gives 800. The inner min keeps the
        // subtraction from wrapping when the queue reports more than was taken.
        return BytesTaken() - std::min<std::uint64_t>(BytesTaken(), std::uint64_t(queued));
    }

    SerialLine* Serial() override { return this; }
    void SetOutputQueue(std::uint32_t bytes) override { SetCapacity(bytes); }

    bool GetState(SerialState& state) override {
        termios t{};
        if (sys().TcGetAttr(fd(), &t) != 0) {
            Note(errno);
            return false;
        }
        state.BaudRate = RateOf(cfgetospeed(&t));
        // Parity is coded 0 for none, 1 for odd and 2 for even, the same coding SetState reads at
        // its parity step.
        state.Parity = (t.c_cflag & PARENB) == 0 ? 0 : (t.c_cflag & PARODD) != 0 ? 1 : 2;
        switch (t.c_cflag & CSIZE) {
            case CS5:
                state.ByteSize = 5;
                break;
            case CS6:
                state.ByteSize = 6;
                break;
            case CS7:
                state.ByteSize = 7;
                break;
            default:
                state.ByteSize = 8;
                break;
        }
        // One stop bit reads back as 0, not 1; SetState sets CSTOPB only for 2, so any other value
        // means one stop bit.
        state.StopBits = (t.c_cflag & CSTOPB) != 0 ? 2 : 0;
        return true;
    }

    bool SetState(const SerialState& state) override {
        const auto speed = SpeedOf(state.BaudRate);
        static constexpr tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};
        // All fields are checked before the line is touched, which keeps the kSizes index ByteSize
        // - 5 within 0..3.
        if (!speed || state.ByteSize < 5 || state.ByteSize > 8 || state.Parity > 2) {
            Note(EINVAL);
            return false;
        }
        termios t{};
        if (sys().TcGetAttr(fd(), &t) != 0) {
            Note(errno);
            return false;
        }
        // The line is made raw first, and then size, parity, stop bits and flow control are
        // cleared so each is set only from state. CLOCAL ignores carrier, and CREAD enables the
        // receiver.
        cfmakeraw(&t);
        t.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
        t.c_cflag |= CLOCAL | CREAD | kSizes[state.ByteSize - 5];
        if (state.Parity != 0) t.c_cflag |= PARENB | (state.Parity == 1 ? PARODD : 0);
        if (state.StopBits == 2) t.c_cflag |= CSTOPB;
        // CTS pacing is set only when TIOCMGET worked when the line was opened, or on a later
        // call, while ClearToSend has not yet turned modemLines_ off.
        if (modemLines_) t.c_cflag |= CRTSCTS;
        // With VMIN and VTIME both 0, a read returns at once with whatever has arrived.
        t.c_cc[VMIN] = 0;
        t.c_cc[VTIME] = 0;
        cfsetospeed(&t, *speed);
        cfsetispeed(&t, *speed);
        if (sys().TcSetAttr(fd(), TCSANOW, &t) != 0) {
            Note(errno);
            return false;
        }
        // tcsetattr succeeds when any part was applied: check the parts that matter.
        termios now{};
        if (sys().TcGetAttr(fd(), &now) != 0) {
            Note(errno);
            return false;
        }
        // The speed, character size and parity are read back from the line, because the earlier
        // tcsetattr may have applied only some of them.
        if (cfgetospeed(&now) != *speed || (now.c_cflag & CSIZE) != (t.c_cflag & CSIZE) ||
            (now.c_cflag & (PARENB | PARODD)) != (t.c_cflag & (PARENB | PARODD))) {
            Note(EINVAL);
            return false;
        }
        return true;
    }

    Cts ClearToSend() override {
        if (!modemLines_) return Cts::NoModemLines;
        int bits = 0;
        if (sys().Ioctl(fd(), TIOCMGET, &bits) == 0)
            return (bits & TIOCM_CTS) != 0 ? Cts::Asserted : Cts::Low;
        // These errors mean the port has no modem lines. Remembering that makes later calls skip
        // the ioctl, and later SetState calls leave CRTSCTS off.
        if (errno == ENOTTY || errno == EINVAL) {
            modemLines_ = false;
            return Cts::NoModemLines;
        }
        Note(errno);
        return Cts::Unknown;
    }

  protected:
    // Waits while the line sends what the kernel holds, as long as it keeps going down.
    bool DrainBeyond(int stallLimitMs, Clock::time_point since, const Pump& pump) override {
        if (!WaitSystemQueueEmpties(stallLimitMs, since, pump)) return false;
        // tcdrain is retried only when a signal interrupts it; any other error ends the drain as a
        // failure.
        while (sys().TcDrain(fd()) != 0) {
            if (errno != EINTR) {
                Note(errno);
                return false;
            }
        }
        return true;
    }

  private:
    bool modemLines_;
    bool pty_;
};

int ParseInt(std::string_view text, std::string_view option) {
    int value = 0;
    const auto* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // The whole text must be a positive number: "9600x" fails on ptr != end, "0" and "-1" fail the
    // sign check, and an overflow fails through ec.
    if (ec != std::errc() || ptr != end || value <= 0)
        throw TargetError("has " + std::string(option) + "=" + std::string(text) +
                          ", which needs a positive number");
    return value;
}

}  // namespace

std::unique_ptr<Device> MakeTtyDevice(SysCalls& sys, UniqueFd fd, std::string path, bool pty) {
    // Like a COM port on its home system, the port is ours alone while open.
    sys.Ioctl(fd.get(), TIOCEXCL, nullptr);
    // Modem lines are assumed present exactly when TIOCMGET succeeds; the bits are discarded. The
    // TIOCEXCL result above is not checked.
    int bits = 0;
    const bool modemLines = sys.Ioctl(fd.get(), TIOCMGET, &bits) == 0;
    return std::make_unique<TtyDevice>(sys, std::move(fd), std::move(path), modemLines, pty);
}

// serial:/dev/ttyUSB0?baud=115200+bits=8+parity=none+stop=1 ('&' separates as well as '+').
OpenedTarget OpenSerialTarget(std::string_view rest, const TargetContext& ctx) {
    const auto query = rest.find('?');
    const std::string path(rest.substr(0, query));
    if (path.empty()) throw TargetError("needs a device path, as in serial:/dev/ttyUSB0");
    OpenedTarget opened;
    // All options are parsed before the device is opened, so a bad option fails without touching
    // the line.
    std::string_view options = query == std::string_view::npos ? "" : rest.substr(query + 1);
    while (!options.empty()) {
        const auto cut = options.find_first_of("+&");
        const auto item = options.substr(0, cut);
        options = cut == std::string_view::npos ? "" : options.substr(cut + 1);
        const auto eq = item.find('=');
        const auto key = item.substr(0, eq);
        // An item without '=' has an empty value, which ParseInt rejects for baud, bits and stop.
        const auto value = eq == std::string_view::npos ? "" : item.substr(eq + 1);
        if (key == "baud") {
            opened.baud = static_cast<std::uint32_t>(ParseInt(value, key));
        } else if (key == "bits") {
            opened.dataBits = ParseInt(value, key);
        } else if (key == "stop") {
            opened.stopBits = ParseInt(value, key);
        } else if (key == "parity") {
            if (value == "none" || value == "n")
                opened.parity = 'n';
            else if (value == "even" || value == "e")
                opened.parity = 'e';
            else if (value == "odd" || value == "o")
                opened.parity = 'o';
            else
                throw TargetError("has parity '" + std::string(value) + "': use none, even or odd");
        } else if (!key.empty()) {
            // Empty items, as in "baud=9600++bits=8", have an empty key and are skipped instead of
            // reaching this error.
            throw TargetError("has an unknown option '" + std::string(key) +
                              "': serial: takes baud, bits, parity and stop");
        }
    }
    auto node = OpenDeviceNode(ctx.sys, path, ctx.roots);
    // A node that opened but is not a terminal is refused; its device is released as the exception
    // unwinds node.
    if (!node.tty)
        throw DeviceError(ENOTTY, path, "open " + path, "is not a serial port (not a tty)");
    // With tty set, KindOfNode uses a known port entry or else kSerialDeviceKind.
    opened.kind = KindOfNode(path, true);
    opened.path = path;
    opened.device = std::move(node.device);
    return opened;
}

}  // namespace tavelin
