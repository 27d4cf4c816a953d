#include "port/cups/cups_job.h"

#include <cups/cups.h>
#include <gtest/gtest.h>

#include <random>

#include "scheduler_test.h"

namespace tavelin {
namespace {

using namespace std::chrono_literals;
using testing::CupsScheduler;
using testing::TcpListener;

// Pseudo-random bytes fixed by the seed, so a failing run repeats exactly; each draw is cut to its
// low 8 bits.
std::vector<std::uint8_t> SomeBytes(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<std::uint8_t> bytes(n);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(rng());
    return bytes;
}

class CupsJobTest : public testing::SchedulerTest {};

TEST_F(CupsJobTest, BytesReachThePrinterUnchangedThroughEitherForm) {
    TcpListener printer;
    std::string queue = NewQueue(SocketUri(printer));
    // Every byte value, control bytes and a printer escape among them, then a long run.
    std::vector<std::uint8_t> data(256);
    // The first 256 bytes take every value once, in order.
    for (int i = 0; i < 256; ++i) data[i] = static_cast<std::uint8_t>(i);
    auto bulk = SomeBytes(300'000, 7);
    data.insert(data.end(), bulk.begin(), bulk.end());

    // The same queue reached both as a queue name and as an IPP address on the test server.
    const std::string targets[] = {"cups:" + queue,
                                   "ipp://" + scheduler_->Server() + "/printers/" + queue};
    for (std::size_t i = 0; i < std::size(targets); ++i) {
        SCOPED_TRACE(targets[i]);
        CupsJob job;
        ASSERT_TRUE(job.Open(targets[i])) << job.Error();
        // Byte by byte at first, as a command writes, then in large pieces.
        for (std::size_t k = 0; k < 1000; ++k) ASSERT_TRUE(job.Write(&data[k], 1));
        ASSERT_TRUE(job.Write(data.data() + 1000, 100'000));
        ASSERT_TRUE(job.Write(data.data() + 101'000, data.size() - 101'000));
        // Every byte handed to Write is counted as accepted, whether written one at a time or in
        // large pieces.
        EXPECT_EQ(job.BytesAccepted(), data.size());
        ASSERT_TRUE(job.Finish()) << job.Error();
        EXPECT_EQ(job.Error(), "");
        // Finish returned only once the server reports the job completed.
        EXPECT_EQ(scheduler_->JobState(job.JobId()), IPP_JSTATE_COMPLETED);
        job.Close();

        // Waits up to 10 s for the bytes of the i-th job to reach the listener.
        auto got = printer.Received(i, 10s);
        ASSERT_TRUE(got.has_value());
        EXPECT_TRUE(*got == data) << "received " << got->size() << " of " << data.size();
    }
}

TEST_F(CupsJobTest, QueueThatCannotTakeJobsIsRefusedBeforeAnyByte) {
    TcpListener printer;
    std::string missing = "NoSuchQueue";
    std::string stopped = NewQueue(SocketUri(printer));
    // The reason given on pausing must appear in the error for the stopped queue.
    ASSERT_TRUE(scheduler_->PauseQueue(stopped, "Out of labels"));
    std::string rejecting = NewQueue(SocketUri(printer));
    ASSERT_TRUE(scheduler_->RejectJobs(rejecting));

    struct Case {
        std::string queue;
        std::vector<std::string> said;
    } cases[] = {
        {missing, {"\"NoSuchQueue\"", "does not exist", "lpstat"}},
        {stopped, {"\"" + stopped + "\"", "is stopped", "Out of labels", "cupsenable"}},
        {rejecting, {"\"" + rejecting + "\"", "does not accept jobs", "cupsaccept"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.queue);
        CupsJob job;
        // Open fails, and the error quotes the queue, says why and names a command to look at or
        // fix it.
        EXPECT_FALSE(job.Open("cups:" + c.queue));
        for (const auto& words : c.said)
            EXPECT_NE(job.Error().find(words), std::string::npos) << job.Error();
        // No job was created, so its ID stays 0, and Write and Finish after a failed Open also
        // fail.
        EXPECT_EQ(job.JobId(), 0);
        const std::uint8_t byte = 0x0D;
        EXPECT_FALSE(job.Write(&byte, 1));
        EXPECT_FALSE(job.Finish());
    }
    // The listener took no connection, so no byte left for the printer.
    EXPECT_EQ(printer.Accepted(), 0u);
}

TEST_F(CupsJobTest, ServerThatDoesNotAnswerIsAClearError) {
    // Nothing listens on the first; the second takes connections and never answers.
    int closedPort;
    {
        TcpListener gone;
        // The listener is gone once this block ends, so nothing listens on that port any more.
        closedPort = gone.Port();
    }
    TcpListener mute(TcpListener::Mode::Hold);

    struct Case {
        int port;
        const char* said;
    } cases[] = {{closedPort, "cannot be reached"}, {mute.Port(), "got no answer"}};
    for (const Case& c : cases) {
        std::string target = "ipp://127.0.0.1:" + std::to_string(c.port) + "/printers/Labels";
        SCOPED_TRACE(target);
        CupsJobOptions options;
        // A one-second I/O timeout keeps the silent-server case short.
        options.ioTimeout = 1s;
        CupsJob job(options);
        EXPECT_FALSE(job.Open(target));
        EXPECT_NE(job.Error().find(c.said), std::string::npos) << job.Error();
        EXPECT_NE(job.Error().find("\"Labels\""), std::string::npos) << job.Error();
        EXPECT_NE(job.Error().find("127.0.0.1:" + std::to_string(c.port)), std::string::npos)
            << job.Error();
    }
    // Lets go of the held connection.
    mute.Release();
}

TEST_F(CupsJobTest, DeviceFailureEndsTheJobWithCupsReason) {
    // The printer drops the line after 1000 bytes of a job far larger than the socket buffers.
    auto data = SomeBytes(4'000'000, 3);
    struct Case {
        const char* policy;
        std::vector<std::string> said;
        int finalState;
    } cases[] = {
        {"abort-job", {"CUPS aborted it"}, IPP_JSTATE_ABORTED},
        {"stop-printer", {"stopped", "cupsenable", "canceled"}, IPP_JSTATE_CANCELED},
        // CUPS would try again later; the command reports now and leaves nothing queued.
        {"retry-job", {"CUPS held it", "canceled"}, IPP_JSTATE_CANCELED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.policy);
        // This printer drops the line after 1000 bytes.
        TcpListener printer(TcpListener::Mode::ResetAfter, 1000);
        std::string queue = NewQueue(SocketUri(printer), c.policy);
        CupsJob job;
        ASSERT_TRUE(job.Open("cups:" + queue)) << job.Error();
        // The writes are accepted although the device later fails; the failure surfaces only in
        // Finish.
        ASSERT_TRUE(job.Write(data.data(), data.size()));
        EXPECT_FALSE(job.Finish());
        EXPECT_NE(job.Error().find("\"" + queue + "\""), std::string::npos) << job.Error();
        EXPECT_NE(job.Error().find("job " + std::to_string(job.JobId())), std::string::npos)
            << job.Error();
        for (const auto& words : c.said)
            EXPECT_NE(job.Error().find(words), std::string::npos) << job.Error();
        // Each error policy leaves the job in its own final state.
        EXPECT_EQ(scheduler_->JobState(job.JobId()), c.finalState);
    }
}

TEST_F(CupsJobTest, JobCanceledWhileFollowedIsAnError) {
    TcpListener printer(TcpListener::Mode::Hold);
    std::string queue = NewQueue(SocketUri(printer));
    CupsJob job;
    ASSERT_TRUE(job.Open("cups:" + queue)) << job.Error();
    std::vector<std::string> seen;
    // Status texts arrive while Finish follows the job; seeing "processing" triggers the cancel.
    job.OnStatus([&](const std::string& status) {
        seen.push_back(status);
        // Someone at the server cancels the job while the printer holds the line.
        if (status.find("processing") != std::string::npos) scheduler_->CancelJob(job.JobId());
    });
    auto data = SomeBytes(5000, 1);
    ASSERT_TRUE(job.Write(data.data(), data.size()));
    EXPECT_FALSE(job.Finish());
    EXPECT_NE(job.Error().find("job " + std::to_string(job.JobId()) + ": CUPS canceled it"),
              std::string::npos)
        << job.Error();
    EXPECT_FALSE(seen.empty());
    // Lets go of the held connection.
    printer.Release();
}

TEST_F(CupsJobTest, UnfinishedOrOverdueJobIsCanceled) {
    TcpListener printer(TcpListener::Mode::Hold);
    std::string queue = NewQueue(SocketUri(printer));
    auto data = SomeBytes(5000, 2);

    // Closed before Finish: nothing half-sent may print later.
    CupsJob unfinished;
    ASSERT_TRUE(unfinished.Open("cups:" + queue)) << unfinished.Error();
    ASSERT_TRUE(unfinished.Write(data.data(), data.size()));
    // Closing before Finish must cancel the job.
    unfinished.Close();
    EXPECT_EQ(scheduler_->JobState(unfinished.JobId()), IPP_JSTATE_CANCELED);

    // A printer that never lets go: the wait is bounded and the job does not linger.
    CupsJobOptions options;
    // followLimit bounds how long Finish waits; the error states this limit as "1 s".
    options.followLimit = 1s;
    CupsJob overdue(options);
    ASSERT_TRUE(overdue.Open("cups:" + queue)) << overdue.Error();
    ASSERT_TRUE(overdue.Write(data.data(), data.size()));
    EXPECT_FALSE(overdue.Finish());
    EXPECT_NE(overdue.Error().find("did not finish job " + std::to_string(overdue.JobId()) +
                                   " within 1 s"),
              std::string::npos)
        << overdue.Error();
    EXPECT_EQ(scheduler_->JobState(overdue.JobId()), IPP_JSTATE_CANCELED);
    printer.Release();
}

TEST(CupsJobWithoutHistory, AJobTheServerForgetsIsNotCalledDone) {
    std::string why;
    // With job history off, the server drops a job once done, so Finish cannot confirm delivery
    // and must fail, naming the setting.
    auto scheduler = CupsScheduler::Start(why, "PreserveJobHistory No");
    if (!scheduler) {
        // Running as root, a scheduler is expected to start, so failing to start is a test
        // failure; otherwise the test is skipped.
        if (::geteuid() == 0) GTEST_FAIL() << why;
        GTEST_SKIP() << "no CUPS scheduler can run here: " << why;
    }
    TcpListener printer;
    std::string error;
    ASSERT_TRUE(scheduler->AddQueue(
        "Forgetful", "socket://127.0.0.1:" + std::to_string(printer.Port()), "abort-job", error))
        << error;
    CupsJob job;
    ASSERT_TRUE(job.Open("ipp://" + scheduler->Server() + "/printers/Forgetful")) << job.Error();
    auto data = SomeBytes(1000, 4);
    ASSERT_TRUE(job.Write(data.data(), data.size()));
    EXPECT_FALSE(job.Finish());
    EXPECT_NE(job.Error().find("whether the printer got it is not known"), std::string::npos)
        << job.Error();
    EXPECT_NE(job.Error().find("PreserveJobHistory"), std::string::npos) << job.Error();
}

}  // namespace
}  // namespace tavelin
