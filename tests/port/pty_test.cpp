// Real pseudo-terminals end to end: a slow reader makes the writes wait for real.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "faulty_syscalls.h"
#include "memory_sink.h"
#include "port/backends/backends.h"
#include "port/printer_port.h"
#include "pseudo_terminal.h"
#include "real_platform.h"

namespace tavelin {
namespace {

using namespace std::chrono_literals;
using testing::FaultySysCalls;
using testing::PatternImage;
using testing::Pty;
using testing::PtyReader;
using testing::RealPlatform;

// Every open here passes TCom's default timeout factor, so waits and drains run with the timing
// the port uses normally.
constexpr int kFactor = TCom::kDefaultTimeoutFactor;
// Well beyond what a pty holds, so the writer has to wait for the reader.
constexpr std::size_t kTransfer = 256 * 1024;

// Opens the slave a second time to read the speed the line now carries. O_NONBLOCK keeps the open
// from waiting, and O_NOCTTY keeps the pty from becoming the test's controlling terminal. The
// result is a termios B-constant, so callers compare against B9600 and similar, not plain numbers.
speed_t SpeedOf(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    termios t{};
    ::tcgetattr(fd, &t);
    ::close(fd);
    return cfgetospeed(&t);
}

// The same stream is sent twice, one byte at a time and then in 1000-byte buffers. Each round gets
// a fresh pty, platform and port, so one write path cannot leave state behind for the other.
TEST(Pty, BytesGoOutInOrderThroughASlowReader) {
    const auto data = PatternImage(kTransfer);
    for (const bool byByte : {true, false}) {
        Pty pty;
        RealPlatform real;
        TCom com(real.platform);
        // A plain slave path, with no "serial:" prefix, must still be recognised as a serial
        // device, as the next two checks confirm.
        ASSERT_TRUE(com.OpenTarget(pty.slavePath(), kFactor))
            << com.FirstFailure().value().Describe();
        EXPECT_TRUE(com.IsSerial());
        EXPECT_EQ(com.PortKind, kSerialDeviceKind);
        com.SetBaudRate(115200);
        // The reader takes nothing until the writer has had to wait for it, so back-pressure
        // is certain however the two threads get scheduled.
        PtyReader reader(pty.master(), data.size(), 256, 1ms, true);
        // The pump only clears the reader's pause flag, so it is harmless to call it any number of
        // times.
        com.SetMessagePump([&reader] { reader.Resume(); });
        if (byByte) {
            for (auto b : data) com.WriteByte(b);
        } else {
            // The last chunk is 262144 - 262000 = 144 bytes. The min clamps it, so no write runs
            // past the end of data.
            for (std::size_t at = 0; at < data.size(); at += 1000)
                com.WriteBuffer(data.data() + at,
                                static_cast<int>(std::min<std::size_t>(1000, data.size() - at)));
        }
        // Finish returns true only once everything queued has gone out. The reader stops by itself
        // at data.size(), so Join follows ClosePort without waiting for the quiet limit.
        EXPECT_TRUE(com.Finish());
        com.ClosePort();
        const auto& got = reader.Join();
        EXPECT_EQ(got.size(), data.size()) << (byByte ? "bytes" : "buffers");
        EXPECT_TRUE(got == data) << (byByte ? "bytes" : "buffers");  // raw: 0x0A stays 0x0A
        EXPECT_EQ(com.BytesWritten(), data.size());
        // pendingWrites counts the writes that had to wait. Zero would mean back-pressure was
        // never exercised.
        EXPECT_GT(com.Stats().pendingWrites, 0u) << "the reader never held the writer back";
        EXPECT_FALSE(com.FirstFailure().has_value());
    }
}

// A rate given in the URI stays fixed: a later SetBaudRate leaves the line as it is. The inner
// block destroys that port before `plain` opens the same slave, so the two never hold it at once.
TEST(Pty, SerialUriRateWinsOverTheRateAskedFor) {
    Pty pty;
    RealPlatform real;
    {
        TCom com(real.platform);
        ASSERT_TRUE(
            com.OpenTarget("serial:" + pty.slavePath() + "?baud=115200+parity=none", kFactor));
        EXPECT_EQ(SpeedOf(pty.slavePath()), B115200);
        com.SetBaudRate(9600);
        EXPECT_EQ(SpeedOf(pty.slavePath()), B115200);
    }

    TCom plain(real.platform);
    ASSERT_TRUE(plain.OpenTarget(pty.slavePath(), kFactor));
    // Without a URI rate, the open sets 9600 and a later SetBaudRate does take effect.
    EXPECT_EQ(SpeedOf(pty.slavePath()), B9600);  // the open's own rate
    plain.SetBaudRate(19200);
    EXPECT_EQ(SpeedOf(pty.slavePath()), B19200);
}

TEST(Pty, SettingsTheLineDoesNotKeepAreRefused) {
    // A pty keeps 8 bits without parity whatever it is asked.
    Pty pty;
    RealPlatform real;
    TCom com(real.platform);
    // Even parity is something the pty will not keep, so the open throws PortStateError instead of
    // returning false.
    EXPECT_THROW(com.OpenTarget("serial:" + pty.slavePath() + "?parity=even", kFactor),
                 PortStateError);
}

TEST(Pty, RateTheLineCannotTakeThrows) {
    Pty pty;
    RealPlatform real;
    TCom com(real.platform);
    ASSERT_TRUE(com.OpenTarget(pty.slavePath(), kFactor));
    try {
        // 12345 is not a rate termios accepts. The message joins the system's error text with
        // every field of the state that was asked for.
        com.SetBaudRate(12345);
        FAIL() << "no exception";
    } catch (const PortStateError& e) {
        EXPECT_STREQ(e.what(),
                     "Set port state fault because Invalid argument\n"
                     "Baudrate=12345;Parity=0;Data length=8;Stop bits=0");
    }
}

TEST(Pty, DeviceThatFailsMidTransferIsReportedWithTheOffset) {
    struct Case {
        int error;
        bool byByte;
        std::string said;
    };
    // The faulty calls fail the write once 5000 bytes are through, with the given errno. EIO is
    // worded as an input/output stop and ENODEV as a device that went away; the two cases also
    // cover both write paths.
    for (const auto& c : {Case{EIO, false,
                               "stopped with an input/output error after 5000 bytes went out to "
                               "the port"},
                          Case{ENODEV, true,
                               "went away after 5000 bytes went out to the port: was it "
                               "unplugged?"}}) {
        Pty pty;
        FaultySysCalls sys;
        sys.failAfter = 5000;
        sys.failError = c.error;
        RealPlatform real(sys);
        TCom com(real.platform);
        ASSERT_TRUE(com.OpenTarget(pty.slavePath(), kFactor));
        const auto data = PatternImage(12000);
        // The reader waits for exactly the 5000 bytes that get through, using 4096-byte reads with
        // no pause, so Join returns without the 20-second quiet wait.
        PtyReader reader(pty.master(), 5000, 4096, 0us);
        // Writing continues past the fault up to all 12000 bytes. The port keeps the first
        // failure, and Finish then reports false.
        for (std::size_t at = 0; at < data.size(); at += 1000) {
            if (c.byByte) {
                for (std::size_t i = at; i < at + 1000; ++i) com.WriteByte(data[i]);
            } else {
                com.WriteBuffer(data.data() + at, 1000);
            }
        }
        EXPECT_FALSE(com.Finish());
        com.ClosePort();
        ASSERT_TRUE(com.FirstFailure().has_value());
        const auto& f = *com.FirstFailure();
        EXPECT_EQ(f.error, c.error);
        // The offset is the count of bytes out before the fault, the same 5000 the reader sees.
        EXPECT_EQ(f.offset, 5000u);
        EXPECT_EQ(f.path, pty.slavePath());
        EXPECT_NE(f.Describe().find(pty.slavePath() + " " + c.said), std::string::npos)
            << f.Describe();
        const auto& got = reader.Join();
        // std::equal over got's length shows the bytes received are a prefix of data. The size
        // check then rules out anything beyond the fault.
        EXPECT_TRUE(std::equal(got.begin(), got.end(), data.begin()));
        EXPECT_EQ(got.size(), 5000u);
    }
}

TEST(Pty, InterruptedWritesAreRetried) {
    Pty pty;
    FaultySysCalls sys;
    // Calls are interrupted at intervals of 3. The first 10000 bytes go by buffer and the rest
    // byte by byte, so both paths must retry and still deliver all 20000 bytes in order with no
    // failure recorded.
    sys.eintrEvery = 3;
    RealPlatform real(sys);
    TCom com(real.platform);
    ASSERT_TRUE(com.OpenTarget(pty.slavePath(), kFactor));
    const auto data = PatternImage(20000);
    PtyReader reader(pty.master(), data.size(), 4096, 0us);
    for (std::size_t at = 0; at < 10000; at += 1000) com.WriteBuffer(data.data() + at, 1000);
    for (std::size_t i = 10000; i < data.size(); ++i) com.WriteByte(data[i]);
    EXPECT_TRUE(com.Finish());
    com.ClosePort();
    EXPECT_TRUE(reader.Join() == data);
    // A non-zero count proves interruptions really happened, so the equality above is not passing
    // by chance.
    EXPECT_GT(sys.interrupted.load(), 0);
    EXPECT_FALSE(com.FirstFailure().has_value());
}

// Uses the device layer directly, without TCom. With no reader, a 256 KiB write cannot all go into
// the pty, so Write returns Pending and keeps the untaken rest. BytesTaken + BytesKept equal to
// the total shows nothing was lost or doubled.
TEST(Pty, DeviceKeepsBytesItCouldNotTakeUntilTheReaderTakesThem) {
    Pty pty;
    auto node = OpenDeviceNode(RealSysCalls(), pty.slavePath());
    ASSERT_TRUE(node.tty);
    auto& device = *node.device;
    ASSERT_NE(device.Serial(), nullptr);
    ASSERT_TRUE(device.Serial()->SetState(SerialState{9600, 0, 8, 0}));
    auto data = std::make_unique<std::vector<std::uint8_t>>(PatternImage(kTransfer));
    const auto copy = *data;
    EXPECT_EQ(device.Write(*data), WriteResult::Pending);
    EXPECT_GT(device.BytesKept(), 0u);
    EXPECT_EQ(device.BytesTaken() + device.BytesKept(), kTransfer);
    // Freeing the caller's buffer before the drains proves the device holds its own copy; the
    // later compare with `copy` confirms the kept bytes are intact.
    data.reset();  // the caller's buffer is gone

    // With nobody reading there is no progress, so the drain gives up with ETIMEDOUT rather than
    // blocking.
    EXPECT_FALSE(device.Drain(100, 0, nullptr));  // nobody reads: no progress, gives up
    EXPECT_EQ(device.LastError(), ETIMEDOUT);

    PtyReader reader(pty.master(), kTransfer, 8192, 0us);
    // Once a reader runs, the longer drain completes and nothing is kept.
    EXPECT_TRUE(device.Drain(10'000, 0, nullptr));
    EXPECT_EQ(device.BytesKept(), 0u);
    EXPECT_TRUE(reader.Join() == copy);
}

TEST(Pty, NoModemLinesCountsAsClearToSend) {
    Pty pty;
    auto node = OpenDeviceNode(RealSysCalls(), pty.slavePath());
    ASSERT_NE(node.device->Serial(), nullptr);
    // A pty has no modem lines, and the clear-to-send query reports this as its own value rather
    // than as "not clear".
    EXPECT_EQ(node.device->Serial()->ClearToSend(), Cts::NoModemLines);
}

TEST(OpenErrors, PermissionDeniedNamesTheGroupToJoin) {
    struct Case {
        const char* target;
        const char* path;
        DeviceClass cls;
    };
    // Each target form is tried: a COM name, an LPT name and a direct path. COM1 maps to
    // /dev/ttyS0 and LPT2 to /dev/lp1. The message names the path, adds the alias in parentheses
    // only when the target was not a path, and names the group.
    for (const auto& c : {Case{"COM1", "/dev/ttyS0", DeviceClass::Serial},
                          Case{"LPT2", "/dev/lp1", DeviceClass::Parallel},
                          Case{"/dev/usb/lp3", "/dev/usb/lp3", DeviceClass::UsbPrinter}}) {
        FaultySysCalls sys;
        sys.openErrors[c.path] = EACCES;
        RealPlatform real(sys);
        TCom com(real.platform);
        EXPECT_FALSE(com.OpenTarget(c.target, kFactor));
        ASSERT_TRUE(com.FirstFailure().has_value());
        // The expected group comes from GroupToJoin itself, so the check holds whatever group the
        // node has on this machine.
        const auto group = GroupToJoin(c.path, c.cls);
        EXPECT_NE(com.FirstFailure().value().Describe().find(
                      std::string(c.path) +
                      (c.target[0] == '/' ? "" : std::string(" (") + c.target + ")") +
                      " cannot be opened: permission denied: join group " + group),
                  std::string::npos)
            << com.FirstFailure().value().Describe();
    }
    // Where the node's own group says nothing, the usual groups.
    EXPECT_EQ(GroupToJoin("/nonexistent/ttyS0", DeviceClass::Serial), "dialout");
    // When the node's group gives no answer, the group falls back by device class.
    EXPECT_EQ(GroupToJoin("/nonexistent/lp0", DeviceClass::Parallel), "lp");
    EXPECT_EQ(GroupToJoin("/nonexistent/usb/lp0", DeviceClass::UsbPrinter), "lp");
}

TEST(OpenErrors, MissingAndBusyDevicesSaySo) {
    FaultySysCalls sys;
    sys.openErrors["/dev/ttyS2"] = ENOENT;
    sys.openErrors["/dev/ttyS3"] = EBUSY;
    RealPlatform real(sys);
    struct Case {
        const char* target;
        const char* said;
    };
    // ENOENT and EBUSY have their own wording, and a USB printer node gets a different hint from a
    // serial adapter. The last three targets are not in openErrors, so they fail through the real
    // open of paths expected to be absent. The serial: target is reported by its bare path,
    // without the query.
    for (const auto& c :
         {Case{"COM3", "/dev/ttyS2 (COM3) does not exist: is the adapter plugged in?"},
          Case{"COM4", "/dev/ttyS3 (COM4) is in use by another program: close it and try again"},
          Case{"/dev/ttyUSB97", "/dev/ttyUSB97 does not exist: is the adapter plugged in?"},
          Case{"serial:/dev/ttyACM97?baud=9600",
               "/dev/ttyACM97 does not exist: is the adapter plugged in?"},
          Case{"/dev/usb/lp97",
               "/dev/usb/lp97 does not exist: is the printer plugged in and switched on?"}}) {
        TCom com(real.platform);
        EXPECT_FALSE(com.OpenTarget(c.target, kFactor));
        ASSERT_TRUE(com.FirstFailure().has_value());
        EXPECT_EQ(com.FirstFailure().value().Describe(), c.said);
        // A failed open leaves no handle, so nothing is left for ClosePort to close.
        EXPECT_EQ(com.Handle, nullptr);
    }
}

}  // namespace
}  // namespace tavelin
