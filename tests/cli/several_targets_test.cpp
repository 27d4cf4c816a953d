// download and clear with several --port options: one rendering, every printer at once.
#include <gtest/gtest.h>

#include "job/printer_session.h"
#include "korean_download.h"
#include "memory_sink.h"
#include "run_cli.h"
#include "table_row.h"
#include "tcp_listener.h"
#include "temp_dir.h"

namespace tavelin {
namespace {

using namespace std::chrono_literals;
using testing::kKoreanStream;
using testing::KoreanDownload;
using testing::RowStartingWith;
using testing::RunTavelin;
using testing::TcpListener;

std::string SocketTarget(const TcpListener& printer) {
    return "socket://127.0.0.1:" + std::to_string(printer.Port());
}

// Takes KoreanDownload's arguments for the first port and appends a "--port" pair for each later
// one, so {a, b, c} adds "--port b --port c"; front() needs at least one port.
std::vector<std::string> Download(const std::vector<std::string>& ports) {
    auto args = KoreanDownload(ports.front());
    for (std::size_t i = 1; i < ports.size(); ++i) args.insert(args.end(), {"--port", ports[i]});
    return args;
}

// One download to three targets, where the middle listener hangs up partway: the run exits 1, and
// the socket that stays up and the file still get the whole stream.
TEST(SeveralTargets, OneFailingMidwayLeavesTheOthersWhole) {
    TcpListener good;
    // The assertion further down expects this listener to have recorded exactly 100,000 bytes
    // before it resets.
    TcpListener dropping(TcpListener::Mode::ResetAfter, 100'000);
    testing::TempDir dir;
    const std::string file = "file:" + (dir / "korean.bin").string();
    const std::vector<std::string> ports = {SocketTarget(good), SocketTarget(dropping), file};

    auto run = RunTavelin(Download(ports));

    EXPECT_EQ(run.exitCode, 1) << run.err;
    auto fromGood = good.Received(0, 10s);
    auto fromDropping = dropping.Received(0, 10s);
    ASSERT_TRUE(fromGood && fromDropping);
    const auto fromFile = testing::ReadBytes(dir / "korean.bin");
    // The file is the reference: it must hold the full stream length, and the good socket must
    // match it byte for byte, which shows one rendering fed every target.
    EXPECT_EQ(std::int64_t(fromFile.size()), kKoreanStream);
    EXPECT_TRUE(*fromGood == fromFile);
    testing::ExpectUnifontKorean(fromFile);
    // The one that hung up got the same stream as far as it went.
    ASSERT_EQ(fromDropping->size(), 100'000u);
    // Compares only the bytes the dropping listener got against the start of the file's stream.
    EXPECT_TRUE(std::equal(fromDropping->begin(), fromDropping->end(), fromFile.begin()));

    // Rows are found by the target text they start with; the good socket's row must show the
    // stream length with grouped digits.
    EXPECT_NE(RowStartingWith(run.out, ports[0]).find(GroupedDigits(kKoreanStream)),
              std::string::npos)
        << run.out;
    EXPECT_NE(RowStartingWith(run.out, ports[0]).find("Finish"), std::string::npos) << run.out;
    EXPECT_NE(RowStartingWith(run.out, ports[2]).find("Finish"), std::string::npos) << run.out;
    EXPECT_NE(RowStartingWith(run.out, ports[1]).find("failed: "), std::string::npos) << run.out;
    // No target line says "Finish" for all of them.
    EXPECT_EQ(run.out.find("\nFinish\n"), std::string::npos) << run.out;
    EXPECT_NE(run.err.find(ports[1]), std::string::npos) << run.err;
    // stderr must mark the failed target FAILED and the good one done, each prefixed by its target
    // text.
    EXPECT_NE(run.err.find(ports[1] + ": FAILED"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(ports[0] + ": done"), std::string::npos) << run.err;
}

// Two file targets with the terminal flag set: both files get identical bytes, and stdout ends in
// the "Finish" line.
TEST(SeveralTargets, ATerminalGetsALineForEachTarget) {
    testing::TempDir dir;
    const std::vector<std::string> ports = {"file:" + (dir / "a.bin").string(),
                                            "file:" + (dir / "b.bin").string()};
    auto run = RunTavelin(Download(ports), "", true);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(run.out.ends_with("\nFinish\n")) << run.out;
    EXPECT_EQ(testing::ReadBytes(dir / "a.bin"), testing::ReadBytes(dir / "b.bin"));
    // Both lines are redrawn in place, and both end complete.
    EXPECT_NE(run.err.find("\x1b[2A"), std::string::npos) << run.err;
    for (const auto& p : ports) EXPECT_NE(run.err.find(p), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("100%  done"), std::string::npos) << run.err;
}

// clear sends the same command bytes to a file target and to a socket target.
TEST(SeveralTargets, ClearGoesToEveryPrinter) {
    testing::TempDir dir;
    TcpListener printer;
    const std::vector<std::string> ports = {"file:" + (dir / "a.bin").string(),
                                            SocketTarget(printer)};
    auto run = RunTavelin({"clear", "--yes", "--port", ports[0], "--port", ports[1]});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // The exact bytes both targets must receive; the file and the socket are compared against this
    // one vector.
    const auto clear = testing::Bytes({'~', 'M', 'D', 'E', 'L', '*', 0x0D, '~', 'X', '5', 0x0D});
    EXPECT_EQ(testing::ReadBytes(dir / "a.bin"), clear);
    auto got = printer.Received(0, 10s);
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, clear);
    EXPECT_NE(RowStartingWith(run.out, ports[1]).find("Finish"), std::string::npos) << run.out;
    EXPECT_TRUE(run.out.ends_with("\nFinish\n")) << run.out;
}

// Naming the same target twice is a usage error (exit 2). Because a.bin never comes into being,
// the check runs before anything is written.
TEST(SeveralTargets, TheSamePortTwiceIsRefused) {
    testing::TempDir dir;
    const std::string file = "file:" + (dir / "a.bin").string();
    auto run = RunTavelin(Download({file, file}));
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("given twice"), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "a.bin"));
}

}  // namespace
}  // namespace tavelin
