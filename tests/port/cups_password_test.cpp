// A CUPS server that wants a password: the port fails at once with nobody to ask, and asks
// the front end's prompt when there is one.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>

#include "cups_scheduler.h"
#include "port/printer_port.h"
#include "tcp_listener.h"

namespace tavelin {
namespace {

using testing::CupsScheduler;
using testing::TcpListener;

// Printing needs a user the server knows; everything else stays open.
constexpr const char* kPasswordPolicy = R"(<Policy password>
<Limit Create-Job Print-Job Send-Document Get-Printer-Attributes>
AuthType Basic
Require valid-user
Order deny,allow
</Limit>
<Limit All>
Order deny,allow
</Limit>
</Policy>
DefaultPolicy password
)";

// Always answers with a wrong password, and records how often it was asked and for which queue.
class CountingPrompt : public CredentialsPrompt {
  public:
    std::optional<std::string> AskPassword(const std::string&, const std::string& queue,
                                           const std::string&) override {
        ++asked;
        askedQueue = queue;
        return "not-the-password";
    }
    int asked = 0;
    std::string askedQueue;
};

class CupsPasswordTest : public ::testing::Test {
  protected:
    // Starts a scheduler with the password policy and adds the queue "Locked", pointed at the
    // listener; running as root, a failed start fails the test, otherwise the test is skipped.
    void SetUp() override {
        std::string why;
        scheduler_ = CupsScheduler::Start(why, kPasswordPolicy);
        if (!scheduler_) {
            if (::geteuid() == 0) GTEST_FAIL() << why;
            GTEST_SKIP() << "no CUPS scheduler can run here: " << why;
        }
        scheduler_->MakeDefault();
        std::string error;
        ASSERT_TRUE(scheduler_->AddQueue(
            "Locked", "socket://127.0.0.1:" + std::to_string(printer_.Port()), "abort-job", error))
            << error;
    }
    std::unique_ptr<CupsScheduler> scheduler_;
    // Constructed with the fixture before SetUp runs, so its port is ready when the queue is
    // added.
    TcpListener printer_;
};

TEST_F(CupsPasswordTest, FailsAtOnceWithNobodyToAskAndSaysWhatTheServerWants) {
    const auto start = std::chrono::steady_clock::now();
    // No prompt is set, so opening must fail at once instead of waiting.
    TCom com;
    EXPECT_FALSE(com.OpenTarget("cups:Locked", TCom::kDefaultTimeoutFactor));
    ASSERT_TRUE(com.FirstFailure().has_value());
    const auto said = com.FirstFailure()->Describe();
    EXPECT_NE(
        said.find("the CUPS server at " + scheduler_->Server() + " asks for a password for Locked"),
        std::string::npos)
        << said;
    EXPECT_NE(said.find("run the command in a terminal"), std::string::npos) << said;
    // The failure must not be reported as a timeout.
    EXPECT_EQ(said.find("got no answer"), std::string::npos) << said;
    // A guard against a wait nobody sees, not a speed figure.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    // No connection reached the printer.
    EXPECT_EQ(printer_.Accepted(), 0u);
}

TEST_F(CupsPasswordTest, AsksThePromptAndReportsARefusedPassword) {
    CountingPrompt prompt;
    TCom com;
    com.SetCredentialsPrompt(&prompt);
    EXPECT_FALSE(com.OpenTarget("cups:Locked", TCom::kDefaultTimeoutFactor));
    // Asking again is allowed, but the number of prompts stays between 1 and 3.
    EXPECT_GE(prompt.asked, 1);
    EXPECT_LE(prompt.asked, 3);
    EXPECT_EQ(prompt.askedQueue, "Locked");
    ASSERT_TRUE(com.FirstFailure().has_value());
    // A wrong answer from the prompt is reported as a refused password.
    EXPECT_NE(com.FirstFailure()->Describe().find("the password was refused"), std::string::npos)
        << com.FirstFailure()->Describe();
}

}  // namespace
}  // namespace tavelin
