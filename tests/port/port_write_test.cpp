/*
 * These tests drive TCom's writes on a fake line whose mode decides how a write goes. It can be
 * taken at once, left pending for some polls, never taken, or failed after a byte count. A fake
 * counter and clock make every wait and sleep countable. Opened gives each test an already opened
 * port with a pump that counts. The tests cover line endings, the parallel-port byte tally, the
 * poll budget kept in PollCount, CTS waits, DelayMs, Finish, stop requests, and where the first
 * failure and its byte offset are recorded.
 */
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

// This turns a string into a byte vector so it can be compared with what the fake line took.
std::vector<std::uint8_t> Bytes(std::string_view s) {
    return {s.begin(), s.end()};
}

// A TCom on a fake port that opened, with a pump that counts.
struct Opened {
    // Clearing the taken bytes and the counter's readings after the open leaves only the test's
    // own writes and readings to count. The pump count is not reset.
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
    // This member is declared after fake, so fake.platform already exists when the TCom is built
    // from it.
    TCom com{fake.platform};
    int pumps = 0;
};

// A zero length returns true without a write call or a CTS reading, where 1 is the open's own
// reading, and without touching PollCount.
TEST(WriteBuffer, LengthZeroTouchesNothing) {
    Opened port;
    port.com.PollCount = 7;
    EXPECT_TRUE(port.com.WriteBuffer("x", 0));
    EXPECT_EQ(port.line->writeCalls, 0);
    EXPECT_EQ(port.line->ctsReads, 1);  // the open's only
    EXPECT_EQ(port.com.PollCount, 7);
}

// Writes the line takes at once are never awaited. BytesWritten counts both the buffer and the
// single byte: 3 + 1 = 4.
TEST(WriteBuffer, DoneAtOnceIsNotWaitedFor) {
    Opened port;
    EXPECT_TRUE(port.com.WriteBuffer("abc", 3));
    EXPECT_TRUE(port.com.WriteByte('d'));
    EXPECT_EQ(port.line->taken, Bytes("abcd"));
    EXPECT_EQ(port.line->awaitCalls, 0);
    EXPECT_EQ(port.com.BytesWritten(), 4u);
}

TEST(WriteLine, EndsLinesAsThePrinterExpects) {
    struct Case {
        std::string text;
        std::string sent;
    };
    // In these cases only "Q800,24" ends with a bare CR, while the lowercase "q1" still gets CR
    // LF. The text stops at an embedded NUL, so "AB\0CD" sends "AB".
    for (const auto& c : {Case{"~X5", "~X5\r\n"}, Case{"Q800,24", "Q800,24\r"}, Case{"", "\r\n"},
                          Case{std::string("AB\0CD", 5), "AB\r\n"}, Case{"q1", "q1\r\n"}}) {
        Opened port;
        EXPECT_TRUE(port.com.WriteLine(c.text));
        EXPECT_EQ(port.line->taken, Bytes(c.sent)) << c.sent;
    }
}

// The line takes one byte, then fails. Only one write call is made, for the text, and the line
// ending is never tried.
TEST(WriteLine, StopsAfterTheTextWhenItsWriteFails) {
    Opened port;
    port.line->mode = FakeLine::Mode::Fail;
    port.line->failAfter = 1;
    EXPECT_FALSE(port.com.WriteLine("~X5"));
    EXPECT_EQ(port.line->writeCalls, 1);
    EXPECT_EQ(port.line->taken, Bytes("~"));
}

// Buffers are added to the tally until it is more than 10240. At 10000 + 240 = 10240 nothing
// happens yet. The next 1-byte buffer triggers the check, the tally restarts at 0, and that byte
// is left out. Single bytes are never tallied.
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

// Reopening as code 6 (LPT2) brings the tally back to 0 after 5000 bytes.
TEST(LptTally, ReopeningRestartsIt) {
    Opened port("LPT2");
    const std::vector<std::uint8_t> data(5000, 0);
    EXPECT_TRUE(port.com.WriteBuffer(data.data(), 5000));
    EXPECT_TRUE(port.com.OpenPort(6, kFactor));
    EXPECT_EQ(port.com.LptByteCount, 0);
}

// The write completes on the third poll. The pump runs between polls, so twice. The write counts
// as one pending write, and success sets PollCount back to 0.
TEST(Polling, PendingWriteIsWaitedForUntilDoneAndResetsTheCount) {
    Opened port;
    port.line->mode = FakeLine::Mode::Pending;
    port.line->pollsToComplete = 3;
    EXPECT_TRUE(port.com.WriteByte('a'));
    EXPECT_EQ(port.line->awaitCalls, 3);  // two waits not yet, the third done
    EXPECT_EQ(port.pumps, 2);             // the front end between waits
    EXPECT_EQ(port.com.Stats().pendingWrites, 1u);
    EXPECT_EQ(port.com.PollCount, 0);
    EXPECT_EQ(port.line->taken, Bytes("a"));
}

// No device is open, so every write only spends time. The first byte runs PollCount just past the
// byte limit, overshooting by at most one pump slice plus two readings, and pumps about once a
// slice. The second byte finds the budget spent. Every give-up is counted, but FirstFailure keeps
// the open's ENOENT.
TEST(Polling, NoDeviceOpenSpendsTheSharedBudgetInTime) {
    FakePlatform fake;
    TCom com(fake.platform);
    int pumps = 0;
    com.SetMessagePump([&] { ++pumps; });
    EXPECT_FALSE(com.OpenPort(0, kFactor));

    // The counter moves 1 ms a reading and by every sleep: what a byte waits is its limit.
    EXPECT_FALSE(com.WriteByte(1));
    EXPECT_GT(com.PollCount, TCom::kByteWriteLimitMs);
    EXPECT_LE(com.PollCount, TCom::kByteWriteLimitMs + TCom::kPumpSliceMs + 2);
    EXPECT_GE(pumps, TCom::kByteWriteLimitMs / (TCom::kPumpSliceMs + 2));
    const int afterFirst = com.PollCount;
    const int sleeps = fake.counter.sleeps;
    EXPECT_FALSE(com.WriteByte(2));  // spent: one look, no wait
    EXPECT_LE(com.PollCount - afterFirst, 2);
    EXPECT_EQ(fake.counter.sleeps - sleeps, 1);
    EXPECT_FALSE(com.WriteBuffer("abc", 3));  // a buffer still has time left
    EXPECT_GT(com.PollCount, TCom::kBufferWriteLimitMs);
    EXPECT_LE(com.PollCount, TCom::kBufferWriteLimitMs + TCom::kPumpSliceMs + 2);
    EXPECT_EQ(com.Stats().giveUps, 3u);
    // The open's failure is the one that counts.
    EXPECT_EQ(com.FirstFailure().value().error, ENOENT);
}

// In Never mode the byte stays queued in the fake line (kept). When the line starts taking again,
// the next byte succeeds, resets PollCount and arrives after the kept one. Finish then records no
// failure.
TEST(Polling, SuccessAfterGivingUpGivesTheBudgetBack) {
    Opened port;
    port.line->mode = FakeLine::Mode::Never;
    EXPECT_FALSE(port.com.WriteByte('a'));
    EXPECT_GT(port.com.PollCount, TCom::kByteWriteLimitMs);
    EXPECT_EQ(port.line->kept, Bytes("a"));  // kept for the device, not dropped
    port.line->mode = FakeLine::Mode::TakeAll;
    EXPECT_TRUE(port.com.WriteByte('b'));
    EXPECT_EQ(port.com.PollCount, 0);
    EXPECT_EQ(port.line->taken, Bytes("ab"));  // in order
    EXPECT_TRUE(port.com.Finish());
    EXPECT_FALSE(port.com.FirstFailure().has_value());
}

// The give-up is only recorded at Finish. The offset 4 counts the bytes taken before ("head"), and
// the reason gives the stall time and how many waits remain.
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
    EXPECT_NE(port.com.FirstFailure().value().reason.find("took nothing for 10 s"),
              std::string::npos)
        << port.com.FirstFailure().value().reason;
    EXPECT_NE(port.com.FirstFailure().value().reason.find("1 more wait here"), std::string::npos);
}

// Closing with one byte still kept records that byte count as a failure.
TEST(Polling, ClosingWithBytesNotTakenIsAFailure) {
    Opened port;
    port.line->mode = FakeLine::Mode::Never;
    EXPECT_FALSE(port.com.WriteByte('x'));
    port.com.ClosePort();
    ASSERT_TRUE(port.com.FirstFailure().has_value());
    EXPECT_NE(port.com.FirstFailure().value().reason.find("closed before it took the last 1 bytes"),
              std::string::npos);
}

// The first two 1000-byte buffers go out, and the third breaks at byte 2500, so that is the offset
// recorded. After a hard error no write is polled or pumped, later writes fail at once, and Finish
// fails.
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
    EXPECT_EQ(f.Describe(),
              "/dev/ttyS0 (COM1) went away after 2500 bytes went out to the port: was it "
              "unplugged?");
    EXPECT_FALSE(port.com.Finish());
}

// With CTS low, the first wait takes 9 clock readings and 7 sleeps, with a pump at each sleep.
// Later bytes take one look and are only counted, until CTS comes up once. After that the next low
// CTS gets a full wait again: 9 + 9 = 18. All four bytes are taken and no failure is recorded.
TEST(ClearToSend, WaitThatRunsOutLosesNothingAndIsNotRepeatedUntilCtsReturns) {
    Opened port;
    port.line->cts = Cts::Low;
    const int clockReads = port.fake.clock.reads;
    EXPECT_FALSE(port.com.WriteByte('a'));  // handed over, then about 4 s of CTS low
    EXPECT_EQ(port.fake.clock.reads - clockReads, 9);
    // Slept between readings, with the front end's events handled each time.
    EXPECT_EQ(port.fake.counter.sleeps, 7);
    EXPECT_EQ(port.pumps, 7);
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

// WaitClearToSend does not read CTS on a parallel port, and returns true after a failed COM open.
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

// A DelayMs(50) sleeps in slices of at most 20 ms, so 20 + 20 + 10 makes three sleeps. It returns
// the measured time, which is at least 50.
TEST(DelayMs, SleepsUntilTheCounterShowsTheTimeAndPumpsEvery20Ms) {
    Opened port;
    port.fake.counter.step = 1'000'000;  // 1 ms a reading
    EXPECT_GE(port.com.DelayMs(50), 50.0);
    EXPECT_EQ(port.fake.counter.sleeps, 3);  // 20, 20 and the rest
    EXPECT_GE(port.pumps, 3);
}

TEST(DelayMs, ZeroOrLessReturnsAtOnceWithoutPumping) {
    Opened port;
    EXPECT_EQ(port.com.DelayMs(0), 0.0);
    EXPECT_EQ(port.com.DelayMs(-3), 0.0);
    EXPECT_EQ(port.pumps, 0);
}

// A counter stuck at one value does not keep the wait going forever. DelayMs(1000) still returns
// at least 1000 after a single pump.
TEST(DelayMs, CounterThatDoesNotAdvanceEndsTheWait) {
    Opened port;
    port.fake.counter.step = 0;
    EXPECT_GE(port.com.DelayMs(1000), 1000.0);
    EXPECT_EQ(port.pumps, 1);
}

// Finish without any open records the failure "the port is not open".
TEST(Finish, ReportsAPortThatNeverOpened) {
    FakePlatform fake;
    TCom com(fake.platform);
    EXPECT_FALSE(com.Finish());
    ASSERT_TRUE(com.FirstFailure().has_value());
    EXPECT_EQ(com.FirstFailure().value().Describe(), "the port is not open");
}

// The stop request becomes true at the third pump, which ends the wait. Stopped() stays true,
// later writes make no write call, and Finish fails with ECANCELED.
TEST(Stop, EndsAWaitAtOnceAndTheCommandFailsAsStopped) {
    Opened port;
    port.line->mode = FakeLine::Mode::Never;
    bool stop = false;
    port.com.SetStopRequest([&] { return stop; });
    port.com.SetMessagePump([&] { stop = ++port.pumps >= 3; });
    EXPECT_FALSE(port.com.WriteByte('a'));
    EXPECT_EQ(port.pumps, 3);
    EXPECT_TRUE(port.com.Stopped());
    port.line->mode = FakeLine::Mode::TakeAll;
    EXPECT_FALSE(port.com.WriteByte('b'));  // nothing more goes out
    EXPECT_EQ(port.line->writeCalls, 1);
    EXPECT_FALSE(port.com.Finish());
    EXPECT_EQ(port.com.FirstFailure().value().error, ECANCELED);
}

}  // namespace
}  // namespace tavelin
