// Raw TCP on loopback, file targets, and target texts that name nothing.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "faulty_syscalls.h"
#include "memory_sink.h"
#include "port/printer_port.h"
#include "real_platform.h"
#include "tcp_listener.h"
#include "temp_dir.h"

namespace tavelin {
namespace {

using testing::FaultySysCalls;
using testing::PatternImage;
using testing::ReadBytes;
using testing::RealPlatform;
using testing::TcpListener;
using testing::TempDir;
using testing::WriteText;

// Every open in this file uses the default timeout factor.
constexpr int kFactor = TCom::kDefaultTimeoutFactor;
// Bounded: a printer stand-in that never sees its bytes fails the test instead of hanging it.
constexpr auto kPrinterWait = std::chrono::seconds(30);

TEST(Socket, StreamArrivesWholeAndFinishWaitsForThePeer) {
    TcpListener printer;
    RealPlatform real;
    TCom com(real.platform);
    const auto target = "socket://127.0.0.1:" + std::to_string(printer.Port());
    ASSERT_TRUE(com.OpenTarget(target, kFactor));
    EXPECT_EQ(com.PortKind, kSocketKind);
    EXPECT_FALSE(com.IsSerial());
    const auto data = PatternImage(300'000);
    // 299 blocks of 1000 bytes, then the last 1000 bytes one at a time, so buffered blocks and
    // single bytes must arrive in one order.
    for (std::size_t at = 0; at < 299'000; at += 1000) com.WriteBuffer(data.data() + at, 1000);
    for (std::size_t i = 299'000; i < data.size(); ++i) com.WriteByte(data[i]);
    // Returns only after the peer has the whole stream; the received check below depends on that.
    EXPECT_TRUE(com.Finish());
    com.ClosePort();
    const auto got = printer.Received(0, kPrinterWait);
    ASSERT_TRUE(got);
    EXPECT_TRUE(*got == data);
    EXPECT_FALSE(com.FirstFailure().has_value());
}

TEST(Socket, PeerThatHangsUpIsReported) {
    // The listener reads 1000 bytes, then resets the connection.
    TcpListener printer(TcpListener::Mode::ResetAfter, 1000);
    RealPlatform real;
    TCom com(real.platform);
    ASSERT_TRUE(com.OpenTarget("socket://127.0.0.1:" + std::to_string(printer.Port()), kFactor));
    const std::vector<std::uint8_t> block(65536, 1);
    EXPECT_TRUE(com.WriteBuffer(block.data(), 1000));
    // Up to 2048 blocks of 64 KiB (128 MiB), enough to fill the socket buffers so that the reset
    // shows up as a write failure; the loop stops at the first recorded failure.
    for (int i = 0; i < 2048 && !com.FirstFailure(); ++i) com.WriteBuffer(block.data(), 65536);
    const auto got = printer.Received(0, kPrinterWait);  // it read 1000 bytes and hung up
    ASSERT_TRUE(got);
    EXPECT_EQ(got->size(), 1000u);
    ASSERT_TRUE(com.FirstFailure().has_value());
    const auto& f = *com.FirstFailure();
    // Whether the reset appears as EPIPE or ECONNRESET depends on when the write meets it.
    EXPECT_TRUE(f.error == EPIPE || f.error == ECONNRESET) << f.error;
    EXPECT_NE(f.reason.find("closed the connection after"), std::string::npos) << f.reason;
    // Once a failure is recorded, Finish reports it instead of succeeding.
    EXPECT_FALSE(com.Finish());
}

TEST(Socket, RefusedConnectionSaysWhatToCheck) {
    int port = 0;
    {
        // The port was listened on and then released, so connecting to it now is refused.
        TcpListener gone;  // listens, then goes away
        port = gone.Port();
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<std::uint16_t>(port));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::close(fd);
    }
    RealPlatform real;
    TCom com(real.platform);
    EXPECT_FALSE(com.OpenTarget("socket://127.0.0.1:" + std::to_string(port), kFactor));
    ASSERT_TRUE(com.FirstFailure().has_value());
    EXPECT_EQ(com.FirstFailure().value().error, ECONNREFUSED);
    // Describe gives the host and port followed by the reason and the hint about the raw printing
    // port.
    EXPECT_EQ(com.FirstFailure().value().Describe(),
              "127.0.0.1:" + std::to_string(port) +
                  " refused the connection: is this the printer's raw printing port (usually "
                  "9100)?");
}

TEST(File, ReplacedOnceTheStreamIsWhole) {
    TempDir dir;
    const auto file = dir / "font.bin";
    for (const auto& target : {"file:" + file.string(), "file://" + file.string()}) {
        // Rewritten on each pass so the replacement check starts from a 5000-byte file each time.
        WriteText(file, std::string(5000, 'z'));  // longer than what follows
        RealPlatform real;
        TCom com(real.platform);
        ASSERT_TRUE(com.OpenTarget(target, kFactor));
        EXPECT_EQ(com.PortKind, kFileKind);
        EXPECT_TRUE(com.WriteLine("~X5"));
        EXPECT_TRUE(com.WriteByte(0));
        EXPECT_EQ(ReadBytes(file).size(), 5000u);  // the old file until the stream is whole
        EXPECT_TRUE(com.Finish());
        // WriteLine adds CR LF (13, 10) after "~X5", then comes the single zero byte.
        EXPECT_EQ(ReadBytes(file), (std::vector<std::uint8_t>{'~', 'X', '5', 13, 10, 0}));
        com.ClosePort();
    }
}

TEST(File, MissingFolderAndFullDiskAreReported) {
    TempDir dir;
    {
        RealPlatform real;
        TCom com(real.platform);
        // The folder chain under the temp dir does not exist, so creating the file fails.
        const auto path = (dir / "no/such/out.bin").string();
        EXPECT_FALSE(com.OpenTarget("file:" + path, kFactor));
        ASSERT_TRUE(com.FirstFailure().has_value());
        EXPECT_EQ(com.FirstFailure().value().Describe(),
                  path + " cannot be created: its folder does not exist");
    }
    {
        FaultySysCalls sys;
        // The first write is cut to 100 bytes, and every write after that fails with ENOSPC, so
        // the failure offset is 100.
        sys.failAfter = 100;
        sys.failError = ENOSPC;
        RealPlatform real(sys);
        TCom com(real.platform);
        ASSERT_TRUE(com.OpenTarget("file:" + (dir / "full.bin").string(), kFactor));
        const auto data = PatternImage(1000);
        EXPECT_TRUE(com.WriteBuffer(data.data(), 1000));  // queued
        EXPECT_FALSE(com.Finish());
        ASSERT_TRUE(com.FirstFailure().has_value());
        EXPECT_EQ(com.FirstFailure().value().offset, 100u);
        EXPECT_EQ(com.FirstFailure().value().reason, "is full after 100 bytes");
        // Nothing half-written takes the name; no file of ours is left behind.
        EXPECT_FALSE(std::filesystem::exists(dir / "full.bin"));
        // Checks the whole folder, so no leftover file of any name remains under it.
        EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
    }
}

// Every text here fails at OpenTarget with EINVAL, and Describe must match the message exactly.
TEST(Targets, TextsThatNameNothingSayWhatWouldWork) {
    struct Case {
        const char* target;
        const char* said;
    };
    for (const auto& c :
         {Case{"lpt9:",
               "lpt9: is not a port, device or URI this program knows: use LPT1, "
               "LPT2, COM1 to COM4, USB, a device path such as /dev/ttyUSB0, "
               "serial:PATH?baud=N, parallel:PATH, socket://HOST[:PORT], file:PATH, cups:QUEUE, "
               "ipp://HOST[:PORT]/printers/QUEUE"},
          Case{"serial:/dev/ttyS0?speed=9600",
               "serial:/dev/ttyS0?speed=9600 has an unknown option 'speed': serial: takes "
               "baud, bits, parity and stop"},
          Case{"serial:/dev/ttyS0?baud=fast",
               "serial:/dev/ttyS0?baud=fast has baud=fast, which needs a positive number"},
          Case{"socket://", "socket:// needs a host, as in socket://printer:9100"},
          Case{"socket://host:99999",
               "socket://host:99999 has port '99999': use a number from 1 to 65535"},
          Case{"file:", "file: needs a path, as in file:/tmp/font.bin"},
          Case{"",
               "the port is not a port, device or URI this program knows: use LPT1, LPT2, "
               "COM1 to COM4, USB, a device path such as /dev/ttyUSB0, serial:PATH?baud=N, "
               "parallel:PATH, socket://HOST[:PORT], file:PATH, cups:QUEUE, "
               "ipp://HOST[:PORT]/printers/QUEUE"},
          Case{"cups:",
               "cups: does not name a CUPS queue: write cups:QUEUE with a queue name that "
               "`lpstat -e` lists"}}) {
        RealPlatform real;
        TCom com(real.platform);
        EXPECT_FALSE(com.OpenTarget(c.target, kFactor));
        ASSERT_TRUE(com.FirstFailure().has_value()) << c.target;
        EXPECT_EQ(com.FirstFailure().value().Describe(), c.said);
        EXPECT_EQ(com.FirstFailure().value().error, EINVAL);
    }
}

TEST(Targets, SerialSchemeRefusesWhatIsNoTty) {
    TempDir dir;
    // An empty regular file: it exists, but it is no terminal.
    WriteText(dir / "plain", "");
    RealPlatform real;
    TCom com(real.platform);
    // The serial: scheme checks for a tty and refuses with ENOTTY instead of writing to the file.
    EXPECT_FALSE(com.OpenTarget("serial:" + (dir / "plain").string(), kFactor));
    EXPECT_EQ(com.FirstFailure().value().error, ENOTTY);
    EXPECT_EQ(com.FirstFailure().value().reason, "is not a serial port (not a tty)");
}

}  // namespace
}  // namespace tavelin
