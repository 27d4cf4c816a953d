// `ports --assign` / `--unassign` and --port names that go where they are assigned; stopping a
// download with a signal.
#include <cups/cups.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <thread>

#include "config_home.h"
#include "korean_download.h"
#include "run_cli.h"
#include "scheduler_test.h"
#include "table_row.h"
#include "temp_dir.h"

namespace tavelin {
namespace {

using namespace std::chrono_literals;
using testing::ConfigHome;
using testing::KoreanDownload;
using testing::RunTavelin;
using testing::TcpListener;

TEST(PortsAssign, AssignDownloadUnassignThroughALoopbackPrinter) {
    ConfigHome config;
    TcpListener printer;
    const std::string target = "socket://127.0.0.1:" + std::to_string(printer.Port());

    auto assign = RunTavelin({"ports", "--assign", "com3=" + target});
    ASSERT_EQ(assign.exitCode, 0) << assign.err;
    EXPECT_NE(assign.out.find("COM3 goes to " + target), std::string::npos) << assign.out;
    const auto listed = RunTavelin({"ports"});
    EXPECT_NE(testing::RowStartingWith(listed.out, "COM3").find(target + " (assigned)"), std::string::npos)
        << listed.out;

    auto sent = RunTavelin(KoreanDownload("COM3"));
    ASSERT_EQ(sent.exitCode, 0) << sent.err;
    EXPECT_EQ(sent.out, "Finish\n");
    const auto got = printer.Received(0, 10s);
    ASSERT_TRUE(got);
    EXPECT_EQ(std::int64_t(got->size()), testing::kKoreanStream);
    testing::ExpectUnifontKorean(*got);

    ASSERT_EQ(RunTavelin({"ports", "--unassign", "COM3"}).exitCode, 0);
    EXPECT_NE(testing::RowStartingWith(RunTavelin({"ports"}).out, "COM3").find("/dev/ttyS2"), std::string::npos);
    EXPECT_EQ(printer.Accepted(), 1u);
}

TEST(PortsAssign, RefusedChangesLeaveTheFileAsItWas) {
    ConfigHome config;
    ASSERT_EQ(RunTavelin({"ports", "--assign", "LPT1=file:/tmp/lpt1.bin"}).exitCode, 0);
    const auto before = testing::ReadBytes(config.PortsFile());
    ASSERT_FALSE(before.empty());

    const std::vector<std::vector<std::string>> refused = {
        {"ports", "--assign", "COM9=/dev/ttyUSB0"},   // no such port
        {"ports", "--assign", "COM3"},                // not NAME=TARGET
        {"ports", "--assign", "COM3=bogus:printer"},  // a scheme nobody knows
        {"ports", "--assign", "COM3=dev/ttyUSB0"},    // not a path from the root
        {"ports", "--assign", "COM3=COM1"},           // a port for a port
        {"ports", "--unassign", "PRN"},
    };
    for (const auto& args : refused) {
        const auto run = RunTavelin(args);
        EXPECT_EQ(run.exitCode, 2) << args.back() << ": " << run.err;
        EXPECT_FALSE(run.err.empty()) << args.back();
        EXPECT_EQ(testing::ReadBytes(config.PortsFile()), before) << args.back();
    }
}

// A printer that reads `before` bytes, asks this process to stop with `signal`, then reads
// nothing more until the sender goes away: the send is caught half way.
class StallingPrinter {
  public:
    StallingPrinter(std::size_t before, int signal) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        int small = 4096;  // a small window, so the sender soon has to wait
        ::setsockopt(listener_, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        EXPECT_EQ(::bind(listener_, reinterpret_cast<sockaddr*>(&addr), len), 0);
        EXPECT_EQ(::listen(listener_, 1), 0);
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this, before, signal] {
            const int fd = ::accept(listener_, nullptr, nullptr);
            std::vector<char> buf(4096);
            while (got_ < before) {
                const auto n = ::read(fd, buf.data(), buf.size());
                if (n <= 0) break;
                got_ += std::size_t(n);
            }
            ::kill(::getpid(), signal);
            // Stalled: wait for the sender to close, then drain what it left.
            while (::read(fd, buf.data(), buf.size()) > 0) {
            }
            ::close(fd);
        });
    }
    ~StallingPrinter() {
        thread_.join();
        ::close(listener_);
    }
    std::string Target() const { return "socket://127.0.0.1:" + std::to_string(port_); }

  private:
    int listener_ = -1;
    int port_ = 0;
    std::atomic<std::size_t> got_ = 0;
    std::thread thread_;
};

TEST(StopSignal, InterruptOrTerminateMidSendClosesThePortAndTellsTheCount) {
    ConfigHome config;
    for (const auto& [signal, code] : {std::pair{SIGINT, 130}, std::pair{SIGTERM, 143}}) {
        StallingPrinter printer(20'000, signal);
        const auto run = RunTavelin({"download", "--charset", "big5", "--size", "24", "--font",
                                     "Unifont", "--port", printer.Target()});
        EXPECT_EQ(run.exitCode, code) << run.err;
        EXPECT_EQ(run.out.find("Finish"), std::string::npos);
        EXPECT_NE(run.err.find("stopped on request after"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("of 990,623 bytes"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("incomplete font"), std::string::npos) << run.err;
    }
    // The handlers are gone with the command: the signal's own action is back.
    struct sigaction now {};
    ::sigaction(SIGINT, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_DFL);
}

class StopCupsJob : public testing::SchedulerTest {};

TEST_F(StopCupsJob, InterruptWhileCupsHasTheJobCancelsIt) {
    ConfigHome config;
    TcpListener printer(TcpListener::Mode::Hold);
    const std::string queue = NewQueue(SocketUri(printer));
    std::thread interrupt([&] {
        // Once the queue's printer has the job, the command follows it: stop it there.
        for (int i = 0; i < 400 && printer.Accepted() == 0; ++i) std::this_thread::sleep_for(25ms);
        std::this_thread::sleep_for(100ms);
        ::kill(::getpid(), SIGINT);
    });
    const auto run = RunTavelin(KoreanDownload("cups:" + queue));
    interrupt.join();
    printer.Release();
    EXPECT_EQ(run.exitCode, 130) << run.err;
    EXPECT_NE(run.err.find("stopped on request after"), std::string::npos) << run.err;
    EXPECT_EQ(run.out.find("Finish"), std::string::npos);

    cups_job_t* jobs = nullptr;
    const int active =
        cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue.c_str(), 0, CUPS_WHICHJOBS_ACTIVE);
    cupsFreeJobs(active, jobs);
    EXPECT_EQ(active, 0) << "a job was left on " << queue;
}

}  // namespace
}  // namespace tavelin
