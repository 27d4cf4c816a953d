/*
 * Runs the clear command end to end and checks what reaches the printer: the eleven bytes and the
 * line rate left on a pseudo-terminal, the confirmation question with the answers that do or do
 * not let it send, and the report when the port cannot be opened. Each case runs the real program
 * through RunTavelin. What a printer would receive is read back either from the pty's master side
 * or from a file: target.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>

#include "memory_sink.h"
#include "pseudo_terminal.h"
#include "run_cli.h"
#include "temp_dir.h"

namespace tavelin {
namespace {

namespace fs = std::filesystem;
using testing::RunTavelin;

// The whole stream the command must write; its size, 11, is also the total the failure message
// reports.
const auto kClearBytes = testing::Bytes({'~', 'M', 'D', 'E', 'L', '*', 0x0D, '~', 'X', '5', 0x0D});

TEST(ClearCommand, SendsTheElevenBytesAtTheOpeningRate) {
    testing::Pty pty;
    // The reader starts before the command runs, so the master side is drained while the command
    // writes; it waits for exactly kClearBytes.size() bytes.
    testing::PtyReader reader(pty.master(), kClearBytes.size(), 64, {});
    auto run = RunTavelin({"clear", "--port", pty.slavePath(), "--yes"});
    EXPECT_EQ(reader.Join(), kClearBytes);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "Finish\n");
    // Reopening the slave after the command has exited reads back the line settings it left: 9600
    // baud, though no --baud was given.
    const int fd = ::open(pty.slavePath().c_str(), O_RDWR | O_NOCTTY);
    termios t{};
    ::tcgetattr(fd, &t);
    ::close(fd);
    EXPECT_EQ(cfgetospeed(&t), B9600);
}

TEST(ClearCommand, AsksClearAllAndSendsOnlyOnYes) {
    struct Case {
        bool terminal;
        std::string answer;
        int exitCode;
        bool sent;
    };
    // Only a terminal is asked. With one, y and Yes send and exit 0, while n or no answer at all
    // exits 1 with nothing written. Without a terminal and without --yes, the command exits 2 even
    // when given y, and the question never appears.
    const Case cases[] = {
        {true, "y\n", 0, true}, {true, "Yes\n", 0, true}, {true, "n\n", 1, false},
        {true, "", 1, false},   {false, "y\n", 2, false},
    };
    for (const auto& c : cases) {
        testing::TempDir dir;
        const auto file = dir / "clear.bin";
        auto run = RunTavelin({"clear", "--port", "file:" + file.string()}, c.answer, c.terminal);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.answer << run.err;
        // The file's existence shows whether anything was sent, since a refused answer must leave
        // it uncreated.
        EXPECT_EQ(fs::exists(file), c.sent) << c.answer;
        EXPECT_EQ(run.err.find("Clear All? [y/N]") != std::string::npos, c.terminal);
        if (c.sent) {
            EXPECT_EQ(testing::ReadBytes(file), kClearBytes);
        }
    }
}

TEST(ClearCommand, AnUnopenablePortIsAFailure) {
    // A device path that should not exist: exit 1, empty stdout, and a message naming the port
    // with a count of 0 of 11 bytes.
    auto run = RunTavelin({"clear", "--port", "/dev/ttyTAVELIN-NONE", "--yes"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("/dev/ttyTAVELIN-NONE"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("Nothing was sent (0 of 11 bytes)"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace tavelin
