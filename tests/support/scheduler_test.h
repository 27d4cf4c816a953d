#pragma once
// Base of tests that print through a private CUPS scheduler: one scheduler per test program,
// a fresh raw queue per use.
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "cups_scheduler.h"
#include "tcp_listener.h"

namespace tavelin::testing {

class SchedulerTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        if (!scheduler_) scheduler_ = CupsScheduler::Start(why_);
        if (scheduler_) scheduler_->MakeDefault();
    }
    static void TearDownTestSuite() { scheduler_.reset(); }

    void SetUp() override {
        if (scheduler_) return;
        // Root can always run a scheduler of its own; anyone else may be refused by cupsd.
        if (::geteuid() == 0) GTEST_FAIL() << why_;
        GTEST_SKIP() << "no CUPS scheduler can run here: " << why_;
    }

    // A raw queue no other test uses, so none sees another's jobs or state.
    static std::string NewQueue(const std::string& deviceUri,
                                const std::string& policy = "abort-job") {
        // fmt rather than "Q" + std::to_string(n), which GCC 12 at -O3 flags with a false
        // -Wrestrict.
        std::string name = fmt::format("Q{}", ++queues_);
        std::string error;
        EXPECT_TRUE(scheduler_->AddQueue(name, deviceUri, policy, error)) << error;
        return name;
    }

    static std::string SocketUri(const TcpListener& printer) {
        return fmt::format("socket://127.0.0.1:{}", printer.Port());
    }

    static inline std::unique_ptr<CupsScheduler> scheduler_;
    static inline std::string why_;
    static inline int queues_ = 0;
};

}  // namespace tavelin::testing
