#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "fake_platform.h"
#include "port/printer_port.h"

namespace tavelin {
namespace {

using testing::FakeLine;
using testing::FakePlatform;

constexpr int kFactor = TCom::kDefaultTimeoutFactor;

std::vector<std::uint8_t> Bytes(std::string_view s) {
    return {s.begin(), s.end()};
}

// A TCom on a fake port that opened, with a pump that counts.
struct Opened {
    explicit Opened(const std::string& name = "COM1") {
        line = fake.devices.Add(name);
        com.SetMessagePump([this] { ++pumps; });
        const bool opened = com.OpenTarget(name, kFactor);
        EXPECT_TRUE(opened);
        line->taken.clear();
        fake.counter.reads = 0;
    }
    FakePlatform fake;
    std::shared_ptr<FakeLine> line;
    TCom com{fake.platform};
    int pumps = 0;
};

TEST(WriteBuffer, LengthZeroTouchesNothing) {
    Opened port;
    port.com.PollCount = 7;
    EXPECT_TRUE(port.com.WriteBuffer("x", 0));
    EXPECT_EQ(port.line->writeCalls, 0);
    EXPECT_EQ(port.line->ctsReads, 1);  // the open's only
    EXPECT_EQ(port.com.PollCount, 7);
}

TEST(WriteBuffer, DoneAtOnceIsAwaitedWithWaitingAndNotPolled) {
    Opened port;
    EXPECT_TRUE(port.com.WriteBuffer("abc", 3));
    EXPECT_EQ(port.line->taken, Bytes("abc"));
    EXPECT_EQ(port.line->completedWaitCalls, 1);
    EXPECT_EQ(port.line->completedCalls, 0);
    EXPECT_TRUE(port.com.WriteByte('d'));
    EXPECT_EQ(port.line->completedWaitCalls, 1);  // a byte gets no completion query
    EXPECT_EQ(port.com.BytesWritten(), 4u);
}

TEST(WriteLine, EndsLinesAsThePrinterExpects) {
    struct Case {
        std::string text;
        std::string sent;
    };
    for (const auto& c : {Case{"~X5", "~X5\r\n"}, Case{"Q800,24", "Q800,24\r"}, Case{"", "\r\n"},
                          Case{std::string("AB\0CD", 5), "AB\r\n"}, Case{"q1", "q1\r\n"}}) {
        Opened port;
        EXPECT_TRUE(port.com.WriteLine(c.text));
        EXPECT_EQ(port.line->taken, Bytes(c.sent)) << c.sent;
    }
}

TEST(WriteLine, StopsAfterTheTextWhenItsWriteFails) {
    Opened port;
    port.line->mode = FakeLine::Mode::Fail;
    port.line->failAfter = 1;
    EXPECT_FALSE(port.com.WriteLine("~X5"));
    EXPECT_EQ(port.line->writeCalls, 1);
    EXPECT_EQ(port.line->taken, Bytes("~"));
}

TEST(LptTally, ThresholdIsMoreThan10240AndTheCrossingBufferIsNotCounted) {
    Opened port("LPT1");
    const std::vector<std::uint8_t> data(10240, 0x55);
    EXPECT_TRUE(port.com.WriteBuffer(data.data(), 10000));
    EXPECT_TRUE(port.com.WriteBuffer(data.data(), 240));
    EXPECT_EQ(port.com.LptByteCount, 10240);  // exactly 10240: no check yet
    EXPECT_TRUE(port.com.WriteBuffer(data.data(), 1));
    EXPECT_EQ(port.com.LptByteCount, 0);  // checked, restarted; the byte not counted
    EXPECT_TRUE(port.com.WriteBuffer(data.data(), 10240));
    EXPECT_EQ(port.com.LptByteCount, 10240);
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(port.com.WriteByte(1));
    EXPECT_EQ(port.com.LptByteCount, 10240);  // bytes are not tallied
    EXPECT_EQ(port.line->taken.size(), 10240u + 1 + 10240 + 5);
}

TEST(LptTally, OnlyParallelPortsAreTallied) {
    Opened port("COM2");
    const std::vector<std::uint8_t> data(20000, 0);
    EXPECT_TRUE(port.com.WriteBuffer(data.data(), 20000));
    EXPECT_EQ(port.com.LptByteCount, 0);
}

TEST(LptTally, ReopeningRestartsIt) {
    Opened port("LPT2");
    const std::vector<std::uint8_t> data(5000, 0);
    EXPECT_TRUE(port.com.WriteBuffer(data.data(), 5000));
    EXPECT_TRUE(port.com.OpenPort(6, kFactor));
    EXPECT_EQ(port.com.LptByteCount, 0);
}

TEST(Polling, PendingWriteIsPolledUntilDoneAndResetsTheCount) {
    Opened port;
    port.line->mode = FakeLine::Mode::Pending;
    port.line->pollsToComplete = 3;
    EXPECT_TRUE(port.com.WriteByte('a'));
    EXPECT_EQ(port.line->completedCalls, 4);  // 3 not yet, then done
    EXPECT_EQ(port.pumps, 3);                 // one 1-microsecond delay after each
    EXPECT_EQ(port.com.Stats().polls, 3u);
    EXPECT_EQ(port.com.Stats().pendingWrites, 1u);
    EXPECT_EQ(port.com.PollCount, 0);
    EXPECT_EQ(port.line->taken, Bytes("a"));
}

TEST(Polling, NoDeviceOpenSpendsTheSharedBudget) {
    FakePlatform fake;
    TCom com(fake.platform);
    int pumps = 0;
    com.SetMessagePump([&] { ++pumps; });
    EXPECT_FALSE(com.OpenPort(0, kFactor));

    EXPECT_FALSE(com.WriteByte(1));
    EXPECT_EQ(com.PollCount, 1'000'001);
    EXPECT_EQ(pumps, 1'000'001);
    EXPECT_FALSE(com.WriteByte(2));  // gives up after one poll
    EXPECT_EQ(com.PollCount, 1'000'002);
    EXPECT_EQ(pumps, 1'000'002);
    EXPECT_FALSE(com.WriteBuffer("abc", 3));  // a buffer still has budget left
    EXPECT_EQ(com.PollCount, 4'000'001);
    EXPECT_EQ(pumps, 4'000'001);
    EXPECT_FALSE(com.WriteBuffer("abc", 3));
    EXPECT_EQ(com.PollCount, 4'000'002);
    EXPECT_EQ(com.Stats().giveUps, 4u);
    // The open's failure is the one that counts.
    EXPECT_EQ(com.FirstFailure().value().error, ENOENT);
}

TEST(Polling, SuccessAfterGivingUpGivesTheBudgetBack) {
    Opened port;
    port.line->mode = FakeLine::Mode::Never;
    EXPECT_FALSE(port.com.WriteByte('a'));
    EXPECT_EQ(port.com.PollCount, 1'000'001);
    EXPECT_EQ(port.line->kept, Bytes("a"));  // kept for the device, not dropped
    port.line->mode = FakeLine::Mode::TakeAll;
    EXPECT_TRUE(port.com.WriteByte('b'));
    EXPECT_EQ(port.com.PollCount, 0);
    EXPECT_EQ(port.line->taken, Bytes("ab"));  // in order
    EXPECT_TRUE(port.com.Finish());
    EXPECT_FALSE(port.com.FirstFailure().has_value());
}

TEST(Polling, BytesTheDeviceNeverTakesAreAFailureAtFinish) {
    Opened port;
    EXPECT_TRUE(port.com.WriteBuffer("head", 4));
    port.line->mode = FakeLine::Mode::Never;
    EXPECT_FALSE(port.com.WriteByte('x'));
    EXPECT_FALSE(port.com.FirstFailure().has_value());  // not yet: it may still go out
    EXPECT_FALSE(port.com.Finish());
    ASSERT_TRUE(port.com.FirstFailure().has_value());
    EXPECT_EQ(port.com.FirstFailure().value().offset, 4u);
    EXPECT_EQ(port.com.FirstFailure().value().error, ETIMEDOUT);
    EXPECT_NE(port.com.FirstFailure().value().reason.find("did not take the last 1 bytes"),
              std::string::npos);
}

TEST(Polling, ClosingWithBytesNotTakenIsAFailure) {
    Opened port;
    port.line->mode = FakeLine::Mode::Never;
    EXPECT_FALSE(port.com.WriteByte('x'));
    port.com.ClosePort();
    ASSERT_TRUE(port.com.FirstFailure().has_value());
    EXPECT_NE(port.com.FirstFailure().value().reason.find("closed before it took the last 1 bytes"),
              std::string::npos);
}

TEST(Polling, DeviceThatBreaksIsRecordedWithTheOffsetAndNotPolled) {
    Opened port;
    port.line->mode = FakeLine::Mode::Fail;
    port.line->failAfter = 2500;
    port.line->failError = ENODEV;
    const std::vector<std::uint8_t> block(1000, 7);
    EXPECT_TRUE(port.com.WriteBuffer(block.data(), 1000));
    EXPECT_TRUE(port.com.WriteBuffer(block.data(), 1000));
    EXPECT_FALSE(port.com.WriteBuffer(block.data(), 1000));
    EXPECT_FALSE(port.com.WriteByte(1));
    EXPECT_EQ(port.pumps, 0);
    ASSERT_TRUE(port.com.FirstFailure().has_value());
    const auto& f = *port.com.FirstFailure();
    EXPECT_EQ(f.offset, 2500u);
    EXPECT_EQ(f.error, ENODEV);
    EXPECT_EQ(f.Describe(), "/dev/ttyS0 (COM1) went away after 2500 bytes: was it unplugged?");
    EXPECT_FALSE(port.com.Finish());
}

TEST(ClearToSend, WaitThatRunsOutLosesNothingAndIsNotRepeatedUntilCtsReturns) {
    Opened port;
    port.line->cts = Cts::Low;
    const int clockReads = port.fake.clock.reads;
    EXPECT_FALSE(port.com.WriteByte('a'));  // handed over, then about 4 s of CTS low
    EXPECT_EQ(port.fake.clock.reads - clockReads, 9);
    EXPECT_EQ(port.com.Stats().ctsTimeouts, 1u);
    EXPECT_FALSE(port.com.WriteByte('b'));  // one look, no second long wait
    EXPECT_EQ(port.fake.clock.reads - clockReads, 9);
    EXPECT_EQ(port.com.Stats().ctsTimeouts, 2u);
    port.line->cts = Cts::Asserted;
    EXPECT_TRUE(port.com.WriteByte('c'));
    port.line->cts = Cts::Low;
    EXPECT_FALSE(port.com.WriteByte('d'));  // a full wait again
    EXPECT_EQ(port.fake.clock.reads - clockReads, 18);
    EXPECT_EQ(port.line->taken, Bytes("abcd"));
    EXPECT_FALSE(port.com.FirstFailure().has_value());
    EXPECT_TRUE(port.com.Finish());
}

TEST(ClearToSend, TrueAtOnceForOtherPortsAndWithNoDevice) {
    Opened lpt("LPT1");
    lpt.line->cts = Cts::Low;
    EXPECT_TRUE(lpt.com.WaitClearToSend());
    EXPECT_EQ(lpt.line->ctsReads, 0);
    FakePlatform fake;
    TCom com(fake.platform);
    EXPECT_FALSE(com.OpenPort(1, kFactor));
    EXPECT_TRUE(com.WaitClearToSend());
}

TEST(DelayMs, WaitsForTheCounterAndPumpsEachReading) {
    Opened port;
    port.fake.counter.step = 1'000'000;  // 1 ms a reading
    EXPECT_DOUBLE_EQ(port.com.DelayMs(5), 5.0);
    EXPECT_EQ(port.pumps, 5);
    EXPECT_EQ(port.fake.counter.reads, 6);  // the start and five more
}

TEST(DelayMs, ZeroOrLessReturnsAtOnceWithoutPumping) {
    Opened port;
    EXPECT_EQ(port.com.DelayMs(0), 0.0);
    EXPECT_EQ(port.com.DelayMs(-3), 0.0);
    EXPECT_EQ(port.pumps, 0);
}

TEST(DelayMs, CounterThatDoesNotAdvanceEndsTheWait) {
    Opened port;
    port.fake.counter.step = 0;
    EXPECT_GE(port.com.DelayMs(1000), 1000.0);
    EXPECT_EQ(port.pumps, 1);
}

TEST(Finish, ReportsAPortThatNeverOpened) {
    FakePlatform fake;
    TCom com(fake.platform);
    EXPECT_FALSE(com.Finish());
    ASSERT_TRUE(com.FirstFailure().has_value());
    EXPECT_EQ(com.FirstFailure().value().Describe(), "the port is not open");
}

}  // namespace
}  // namespace tavelin
