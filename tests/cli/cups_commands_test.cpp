// download, clear and ports with CUPS queues of a private scheduler, whose printers are
// listeners on loopback.
#include <cups/cups.h>
#include <gtest/gtest.h>

#include "cli/ports_command.h"
#include "job/printer_session.h"
#include "korean_download.h"
#include "memory_sink.h"
#include "run_cli.h"
#include "scheduler_test.h"
#include "table_row.h"
#include "temp_dir.h"

namespace tavelin {
namespace {

using namespace std::chrono_literals;
using testing::kKoreanStream;
using testing::KoreanDownload;
using testing::RunTavelin;
using testing::TcpListener;

// The fixture supplies a private scheduler; NewQueue with SocketUri makes a queue whose device is
// a TcpListener on loopback, so what CUPS forwards can be read back.
class CupsCommandsTest : public testing::SchedulerTest {};

TEST_F(CupsCommandsTest, DownloadThroughAQueueMatchesAFileDownload) {
    TcpListener printer;
    const std::string queue = NewQueue(SocketUri(printer));
    auto run = RunTavelin(KoreanDownload("cups:" + queue));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "Finish\n");
    auto got = printer.Received(0, 10s);
    ASSERT_TRUE(got);

    testing::TempDir dir;
    const auto file = (dir / "korean.bin").string();
    ASSERT_EQ(RunTavelin(KoreanDownload("file:" + file)).exitCode, 0);
    const auto fromFile = testing::ReadBytes(file);

    // Both streams are decoded and their images compared, so the queue and the file carry the same
    // glyphs; the length check below adds that CUPS neither added nor dropped bytes.
    auto viaCups = DecodeDownloadStream(*got);
    auto viaFile = DecodeDownloadStream(fromFile);
    ASSERT_TRUE(viaCups.Ok()) << viaCups.Fault->What << " at " << viaCups.Fault->Offset;
    ASSERT_TRUE(viaFile.Ok());
    EXPECT_TRUE(std::ranges::equal(viaCups.Image.Bytes(), viaFile.Image.Bytes()));
    EXPECT_EQ(std::int64_t(got->size()), kKoreanStream);
    testing::ExpectUnifontKorean(*got);
}

TEST_F(CupsCommandsTest, AQueueThatCannotPrintIsAnErrorAndNoFinish) {
    TcpListener printer;
    const std::string stopped = NewQueue(SocketUri(printer));
    // The pause reason must reach the error message, together with the cupsenable hint, and
    // nothing may be sent.
    ASSERT_TRUE(scheduler_->PauseQueue(stopped, "Label roll empty"));
    // This listener resets the connection after 1000 bytes, so CUPS aborts the job part way; the
    // error must then give the whole length in grouped digits.
    TcpListener dropping(TcpListener::Mode::ResetAfter, 1000);
    const std::string failing = NewQueue(SocketUri(dropping));

    struct Case {
        std::string target;
        std::vector<std::string> said;
    } cases[] = {
        {"cups:" + stopped, {"is stopped: Label roll empty", "cupsenable", "Nothing was sent"}},
        {"cups:NoSuchQueue", {"\"NoSuchQueue\"", "does not exist", "Nothing was sent"}},
        {"cups:" + failing, {"CUPS aborted it", "of " + GroupedDigits(kKoreanStream) + " bytes"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        auto run = RunTavelin(KoreanDownload(c.target));
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.out.find("Finish"), std::string::npos) << run.out;
        EXPECT_NE(run.err.find(c.target), std::string::npos) << run.err;
        for (const auto& words : c.said)
            EXPECT_NE(run.err.find(words), std::string::npos) << run.err;
    }
    // Only the paused queue's device is this listener, so no accepted connection proves the paused
    // queue held the job back.
    EXPECT_EQ(printer.Accepted(), 0u);
}

TEST_F(CupsCommandsTest, SeveralQueuesAtOnce) {
    TcpListener first, second;
    const std::string a = "cups:" + NewQueue(SocketUri(first));
    const std::string b =
        "ipp://" + scheduler_->Server() + "/printers/" + NewQueue(SocketUri(second));
    auto args = KoreanDownload(a);
    args.insert(args.end(), {"--port", b});
    auto run = RunTavelin(args);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // With two ports the output holds lines before Finish, so only its ending is checked.
    EXPECT_TRUE(run.out.ends_with("\nFinish\n")) << run.out;
    auto fromFirst = first.Received(0, 10s);
    auto fromSecond = second.Received(0, 10s);
    ASSERT_TRUE(fromFirst && fromSecond);
    // Each queue's printer must get identical bytes.
    EXPECT_TRUE(*fromFirst == *fromSecond);
    testing::ExpectUnifontKorean(*fromFirst);
}

TEST_F(CupsCommandsTest, ClearThroughAQueue) {
    TcpListener printer;
    const std::string queue = NewQueue(SocketUri(printer));
    auto run = RunTavelin({"clear", "--yes", "--port", "cups:" + queue});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "Finish\n");
    auto got = printer.Received(0, 10s);
    ASSERT_TRUE(got);
    // The same eleven bytes the clear test reads from a pty, so the queue passes them through
    // unchanged.
    EXPECT_EQ(*got, testing::Bytes({'~', 'M', 'D', 'E', 'L', '*', 0x0D, '~', 'X', '5', 0x0D}));
}

TEST_F(CupsCommandsTest, PortsListsTheQueues) {
    TcpListener printer;
    const std::string ready = NewQueue(SocketUri(printer));
    // Both queues share one listener and differ only in being paused, so the status column is what
    // the two rows test.
    const std::string stopped = NewQueue(SocketUri(printer));
    ASSERT_TRUE(scheduler_->PauseQueue(stopped, "Out of labels"));
    auto run = RunTavelin({"ports"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const auto row = [&](const std::string& start) {
        return testing::RowStartingWith(run.out, start);
    };
    EXPECT_NE(row("cups:" + ready).find("idle"), std::string::npos) << run.out;
    EXPECT_NE(row("cups:" + stopped).find("stopped (paused)"), std::string::npos) << run.out;
}

TEST(CupsQueueTable, SaysWhyThereAreNoQueues) {
    // With no queues, a given reason is quoted in the line; an empty reason says the server has
    // none.
    EXPECT_EQ(cli::CupsQueueTable({}, "no CUPS server answers at localhost:631"),
              "CUPS queues: none listed, no CUPS server answers at localhost:631.\n");
    EXPECT_EQ(cli::CupsQueueTable({}, ""), "CUPS queues: the CUPS server has none.\n");
    // A true last field is shown as "(default queue)" after the description.
    auto table = cli::CupsQueueTable({{"Zebra", "Shop floor", "idle", "", true}}, "");
    EXPECT_NE(table.find("cups:Zebra"), std::string::npos) << table;
    EXPECT_NE(table.find("Shop floor (default queue)"), std::string::npos) << table;
}

}  // namespace
}  // namespace tavelin
