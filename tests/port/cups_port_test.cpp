// TCom with a CUPS queue behind it, as the commands use it.
#include <cups/cups.h>
#include <gtest/gtest.h>

#include "memory_sink.h"
#include "port/printer_port.h"
#include "scheduler_test.h"

namespace tavelin {
namespace {

using namespace std::chrono_literals;
using testing::PatternImage;
using testing::TcpListener;

// Each test makes its own queues through the fixture's scheduler; a queue made by
// NewQueue(SocketUri(listener)) sends its jobs to that TcpListener, so the listener shows what a
// job delivered.
class CupsPortTest : public testing::SchedulerTest {};

TEST_F(CupsPortTest, BytesAndLinesGoOutAsOneCompletedJob) {
    TcpListener printer;
    std::string queue = NewQueue(SocketUri(printer));
    // A 5000-byte block, so the job carries more than a single byte or line.
    auto block = PatternImage(5000);

    TCom port;
    ASSERT_TRUE(port.OpenTarget("cups:" + queue, TCom::kDefaultTimeoutFactor))
        << port.FirstFailure()->Describe();
    EXPECT_EQ(port.PortKind, kCupsKind);
    EXPECT_FALSE(port.IsSerial());
    port.SetBaudRate(19200);  // no line: nothing to set, nothing fails
    ASSERT_TRUE(port.WriteByte(0x0D));
    ASSERT_TRUE(port.WriteBuffer(block.data(), static_cast<int>(block.size())));
    ASSERT_TRUE(port.WriteLine("~X5"));
    ASSERT_TRUE(port.Finish()) << port.FirstFailure()->Describe();
    // One CR, the 5000-byte block, then "~X5" plus the CR LF that WriteLine adds (3 + 2): 5006
    // bytes in all.
    EXPECT_EQ(port.BytesWritten(), 1 + block.size() + 5);
    port.ClosePort();
    EXPECT_FALSE(port.FirstFailure());

    std::vector<std::uint8_t> expected{0x0D};
    expected.insert(expected.end(), block.begin(), block.end());
    expected.insert(expected.end(), {'~', 'X', '5', 0x0D, 0x0A});
    // Waits up to 10 s for what the listener received; the byte, block and line must arrive in
    // write order as one stream.
    auto got = printer.Received(0, 10s);
    ASSERT_TRUE(got);
    EXPECT_TRUE(*got == expected);
}

TEST_F(CupsPortTest, FailuresNameTheQueueAndCupsReason) {
    TcpListener printer;
    std::string stopped = NewQueue(SocketUri(printer));
    // A paused queue refuses the open, and its pause reason "Ribbon out" must appear in the
    // failure text.
    ASSERT_TRUE(scheduler_->PauseQueue(stopped, "Ribbon out"));
    // This listener drops the connection after 100 bytes, so a 3,000,000-byte job through this
    // queue cannot complete and CUPS aborts it.
    TcpListener dropping(TcpListener::Mode::ResetAfter, 100);
    std::string failing = NewQueue(SocketUri(dropping));
    auto big = PatternImage(3'000'000);

    struct Case {
        std::string target;
        bool opens;
        std::vector<std::string> said;
    } cases[] = {
        {"cups:" + stopped, false, {"\"" + stopped + "\"", "is stopped: Ribbon out"}},
        {"cups:Missing", false, {"\"Missing\"", "does not exist"}},
        {"cups:two words", false, {"does not name a CUPS queue"}},
        {"cups:" + failing, true, {"\"" + failing + "\"", "CUPS aborted it"}},
    };
    // Three targets fail at OpenTarget and get no writes; the one that opens must fail at Finish,
    // and its failure text must still name the queue.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        TCom port;
        EXPECT_EQ(port.OpenTarget(c.target, TCom::kDefaultTimeoutFactor), c.opens);
        if (c.opens) {
            EXPECT_TRUE(port.WriteBuffer(big.data(), static_cast<int>(big.size())));
            EXPECT_FALSE(port.Finish());
        }
        ASSERT_TRUE(port.FirstFailure());
        const std::string text = port.FirstFailure()->Describe();
        EXPECT_NE(text.find(c.target), std::string::npos) << text;
        for (const auto& words : c.said) EXPECT_NE(text.find(words), std::string::npos) << text;
    }
    // No job reached the stopped queue's printer, so its listener never accepted a connection.
    EXPECT_EQ(printer.Accepted(), 0u);
}

}  // namespace
}  // namespace tavelin
