/*
 * Checks ListCupsQueues against the fixture's scheduler. Queues that are ready, paused or
 * rejecting jobs are each listed with a state text and a reasons text, and the list comes back
 * sorted by name. When no server answers, the result is an empty list and an error text that names
 * the server it tried.
 */
#include "port/cups/cups_queues.h"

#include <cups/cups.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "scheduler_test.h"

namespace tavelin {
namespace {

using testing::TcpListener;

class CupsQueuesTest : public testing::SchedulerTest {};

TEST_F(CupsQueuesTest, ListsEveryQueueWithItsState) {
    TcpListener printer;
    // All three queues point at one listener; no job is sent, so only the queue states matter.
    std::string ready = NewQueue(SocketUri(printer));
    std::string stopped = NewQueue(SocketUri(printer));
    ASSERT_TRUE(scheduler_->PauseQueue(stopped, "Out of labels"));
    std::string rejecting = NewQueue(SocketUri(printer));
    ASSERT_TRUE(scheduler_->RejectJobs(rejecting));

    std::string error;
    auto queues = ListCupsQueues(error);
    EXPECT_EQ(error, "");
    auto find = [&](const std::string& name) {
        auto it = std::find_if(queues.begin(), queues.end(),
                               [&](const CupsQueue& q) { return q.name == name; });
        return it == queues.end() ? nullptr : &*it;
    };
    ASSERT_TRUE(find(ready) && find(stopped) && find(rejecting));
    EXPECT_EQ(find(ready)->state, "idle");
    EXPECT_EQ(find(stopped)->state, "stopped");
    // A queue stopped by PauseQueue reports "paused" as its reason, not the message given to
    // PauseQueue.
    EXPECT_EQ(find(stopped)->reasons, "paused");
    EXPECT_EQ(find(ready)->reasons, "");
    EXPECT_EQ(find(rejecting)->state, "not accepting jobs");
    EXPECT_TRUE(std::is_sorted(queues.begin(), queues.end(),
                               [](auto& a, auto& b) { return a.name < b.name; }));
}

TEST_F(CupsQueuesTest, NoServerIsSaidNotHidden) {
    // The listener takes a free port and releases it when the block ends, so nothing listens on
    // closedPort afterwards.
    int closedPort;
    {
        TcpListener gone;
        closedPort = gone.Port();
    }
    std::string server = "127.0.0.1:" + std::to_string(closedPort);
    // cupsSetServer changes the server for every later CUPS call in this process.
    cupsSetServer(server.c_str());
    std::string error;
    auto queues = ListCupsQueues(error);
    // Puts the fixture's scheduler back as the server straight after the call, so the closed port
    // is not left in place for later tests.
    scheduler_->MakeDefault();
    EXPECT_TRUE(queues.empty());
    EXPECT_NE(error.find(server), std::string::npos) << error;
}

}  // namespace
}  // namespace tavelin
