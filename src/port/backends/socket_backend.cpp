// Raw TCP to a network printer (the "socket://" of CUPS; port 9100 unless given).
#include <linux/tcp.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/ioctl.h>

#include <fmt/format.h>

#include <cerrno>
#include <charconv>
#include <memory>

#include "port/backends/backends.h"
#include "port/port_codes.h"

namespace tavelin {

namespace {

constexpr int kDefaultPrinterPort = 9100;
constexpr int kSliceMs = 10;
// After the peer has every byte, how long to wait for it to close its side.
constexpr int kEofWaitMs = 2000;

// What the peer acknowledged, from TCP_INFO; nullopt when the kernel does not say.
std::optional<std::uint64_t> BytesAcked(int fd) {
    ::tcp_info info{};
    socklen_t len = sizeof info;
    if (::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &len) != 0 ||
        len < offsetof(::tcp_info, tcpi_bytes_acked) + sizeof info.tcpi_bytes_acked)
        return std::nullopt;
    return info.tcpi_bytes_acked;
}

class SocketDevice : public FdDevice {
  public:
    SocketDevice(SysCalls& sys, UniqueFd fd, std::string path)
        : FdDevice(sys, std::move(fd), std::move(path)), ackedAtOpen_(BytesAcked(this->fd())) {}

    // The peer's acknowledgements: a printer that reads slowly still moves them, however long
    // the send queue sits still.
    std::optional<std::uint64_t> BytesDelivered() const override {
        const auto acked = BytesAcked(fd());
        if (!acked || !ackedAtOpen_) return std::nullopt;
        return std::min(BytesTaken(), *acked - std::min(*acked, *ackedAtOpen_));
    }

  protected:
    ssize_t WriteSome(const std::uint8_t* data, std::size_t size) override {
        return sys().Send(fd(), data, size, MSG_NOSIGNAL);
    }

    // Ends our side and waits until the peer has acknowledged every byte.
    bool DrainBeyond(int stallLimitMs, Clock::time_point since, const Pump& pump) override {
        if (sys().Shutdown(fd(), SHUT_WR) != 0) {
            Note(errno);
            return false;
        }
        // A reset peer dropped what it had not read: that is a failure, not a drained queue.
        const auto reset = [this] { return PendingError(); };
        if (!WaitSystemQueueEmpties(stallLimitMs, since, pump, reset)) return false;
        // A printer may answer with status bytes; read them away until it closes, briefly.
        const auto end = Clock::now() + std::chrono::milliseconds(kEofWaitMs);
        char sink[512];
        while (Clock::now() < end) {
            pollfd p{fd(), POLLIN, 0};
            if (sys().Poll(&p, 1, kSliceMs) > 0) {
                const auto n = sys().Read(fd(), sink, sizeof sink);
                if (n == 0) break;  // an orderly close: it read everything
                // A reset: it closed with bytes it had not read, which it drops.
                if (n < 0 && errno == ECONNRESET) {
                    Note(ECONNRESET);
                    return false;
                }
                if (n < 0 && errno != EAGAIN && errno != EINTR) break;
            }
            if (pump && !pump()) return Stopped();
        }
        return true;
    }

  private:
    std::optional<std::uint64_t> ackedAtOpen_;
    int PendingError() {
        int error = 0;
        socklen_t len = sizeof error;
        if (::getsockopt(fd(), SOL_SOCKET, SO_ERROR, &error, &len) != 0) return 0;
        return error;
    }
};

struct HostPort {
    std::string host;
    std::string port;
};

HostPort ParseHostPort(std::string_view rest) {
    rest = rest.substr(0, rest.find_first_of("/?"));
    HostPort hp;
    std::string_view port;
    if (rest.starts_with('[')) {  // [v6 address]:port
        const auto close = rest.find(']');
        if (close == std::string_view::npos) throw TargetError("has an unclosed '['");
        hp.host = std::string(rest.substr(1, close - 1));
        const auto after = rest.substr(close + 1);
        if (after.starts_with(':')) port = after.substr(1);
    } else {
        const auto colon = rest.rfind(':');
        hp.host = std::string(rest.substr(0, colon));
        if (colon != std::string_view::npos) port = rest.substr(colon + 1);
    }
    if (hp.host.empty()) throw TargetError("needs a host, as in socket://printer:9100");
    int number = kDefaultPrinterPort;
    if (!port.empty()) {
        const auto [ptr, ec] = std::from_chars(port.data(), port.data() + port.size(), number);
        if (ec != std::errc() || ptr != port.data() + port.size() || number <= 0 || number > 65535)
            throw TargetError("has port '" + std::string(port) + "': use a number from 1 to 65535");
    }
    hp.port = std::to_string(number);
    return hp;
}

// Connects without blocking longer than the limit; -1 with errno on failure.
int ConnectWithin(SysCalls& sys, int fd, const addrinfo& ai, int timeoutMs) {
    if (sys.Connect(fd, ai.ai_addr, ai.ai_addrlen) == 0) return 0;
    if (errno != EINPROGRESS) return -1;
    pollfd p{fd, POLLOUT, 0};
    int n = 0;
    while ((n = sys.Poll(&p, 1, timeoutMs)) < 0 && errno == EINTR) {
    }
    if (n == 0) {
        errno = ETIMEDOUT;
        return -1;
    }
    if (n < 0) return -1;
    int error = 0;
    socklen_t len = sizeof error;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) != 0) return -1;
    if (error != 0) {
        errno = error;
        return -1;
    }
    return 0;
}

}  // namespace

OpenedTarget OpenSocketTarget(std::string_view rest, const TargetContext& ctx) {
    const auto hp = ParseHostPort(rest);
    const auto where = hp.host.find(':') == std::string::npos
                           ? fmt::format("{}:{}", hp.host, hp.port)
                           : fmt::format("[{}]:{}", hp.host, hp.port);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (const int rc = ::getaddrinfo(hp.host.c_str(), hp.port.c_str(), &hints, &found); rc != 0)
        throw DeviceError(EHOSTUNREACH, where, "resolve " + hp.host,
                          fmt::format("cannot be found ({}): check the printer's name or address",
                                      ::gai_strerror(rc)));
    std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> list(found, ::freeaddrinfo);
    int error = EHOSTUNREACH;
    for (const auto* ai = found; ai != nullptr; ai = ai->ai_next) {
        const int fd = ctx.sys.Socket(ai->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC,
                                      ai->ai_protocol);
        if (fd < 0) {
            error = errno;
            continue;
        }
        UniqueFd owned(ctx.sys, fd);
        if (ConnectWithin(ctx.sys, fd, *ai, ctx.connectTimeoutMs) != 0) {
            error = errno;
            continue;
        }
        OpenedTarget opened;
        opened.kind = kSocketKind;
        opened.path = where;
        opened.device = std::make_unique<SocketDevice>(ctx.sys, std::move(owned), where);
        return opened;
    }
    throw DeviceError(error, where, "connect " + where);
}

}  // namespace tavelin
