// The port's waits on real pseudo-terminals and sockets: a printer that stops is given up after
// the stated time, one that reads slowly is not.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "memory_sink.h"
#include "port/printer_port.h"
#include "pseudo_terminal.h"
#include "real_platform.h"
#include "temp_dir.h"

namespace tavelin {
namespace {

using namespace std::chrono_literals;
using testing::PatternImage;
using testing::Pty;
using testing::PtyReader;
using testing::RealPlatform;

constexpr int kFactor = TCom::kDefaultTimeoutFactor;

TEST(Waits, PtyThatStopsReadingIsGivenUpAfterTheStatedStall) {
    Pty pty;
    RealPlatform real;
    TCom com(real.platform);
    ASSERT_TRUE(com.OpenTarget(pty.slavePath(), kFactor));
    com.SetWriteLimits(200, 800);
    com.SetFinishStallLimit(1000);
    int pumps = 0;
    com.SetMessagePump([&] { ++pumps; });
    const auto data = PatternImage(256 * 1024);
    PtyReader reader(pty.master(), 100'000, 4096, 0us);  // then it reads no more
    for (auto b : data) com.WriteByte(b);
    EXPECT_FALSE(com.Finish());
    ASSERT_TRUE(com.FirstFailure().has_value());
    const auto& f = *com.FirstFailure();
    EXPECT_EQ(f.error, ETIMEDOUT);
    EXPECT_NE(f.reason.find("took nothing for 1 s"), std::string::npos) << f.reason;
    // A pty cannot say what its other side read: the count is what went out to the port.
    EXPECT_NE(f.reason.find("bytes went out to the port"), std::string::npos) << f.reason;
    EXPECT_GT(pumps, 0);
    EXPECT_GE(reader.Join().size(), 100'000u);
    EXPECT_LT(reader.Join().size(), data.size());
}

// Takes one connection with a small receive buffer and reads it at `bytesPerSecond`.
class SlowPrinter {
  public:
    explicit SlowPrinter(int bytesPerSecond) {
        listen_ = ::socket(AF_INET, SOCK_STREAM, 0);
        const int small = 16384;
        ::setsockopt(listen_, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(listen_, 1);
        socklen_t len = sizeof addr;
        ::getsockname(listen_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this, bytesPerSecond] {
            const int fd = ::accept(listen_, nullptr, nullptr);
            if (fd < 0) return;
            const std::size_t chunk = static_cast<std::size_t>(bytesPerSecond) / 10;
            std::vector<std::uint8_t> buffer(chunk);
            for (;;) {
                const auto n = ::read(fd, buffer.data(), chunk);
                if (n <= 0) break;
                got_.insert(got_.end(), buffer.begin(), buffer.begin() + n);
                std::this_thread::sleep_for(100ms);
            }
            ::close(fd);
        });
    }
    ~SlowPrinter() {
        ::shutdown(listen_, SHUT_RDWR);
        if (thread_.joinable()) thread_.join();
        ::close(listen_);
    }
    int port() const { return port_; }
    const std::vector<std::uint8_t>& Join() {
        thread_.join();
        return got_;
    }

  private:
    int listen_ = -1;
    int port_ = 0;
    std::vector<std::uint8_t> got_;
    std::thread thread_;
};

TEST(Waits, SocketPrinterReadingSlowlyFinishesThoughItTakesLongerThanTheStallLimit) {
    SlowPrinter printer(5000);
    RealPlatform real;
    TCom com(real.platform);
    ASSERT_TRUE(com.OpenTarget("socket://127.0.0.1:" + std::to_string(printer.port()), kFactor));
    // The peer's window opens in steps of half its buffer and the sender's probes back off:
    // between steps nothing moves for seconds. The default limit outlasts that.
    const auto data = PatternImage(60'000);  // 12 s at 5 kB/s
    for (auto b : data) com.WriteByte(b);
    EXPECT_TRUE(com.Finish()) << com.FirstFailure()->Describe();
    com.ClosePort();
    EXPECT_TRUE(printer.Join() == data);
}

}  // namespace
}  // namespace tavelin
