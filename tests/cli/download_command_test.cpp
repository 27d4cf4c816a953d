// Downloads end to end: a real font, the real port layer, and a printer stood in for by the
// other end of a pseudo-terminal or a socket, its bytes read back as the printer reads them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>

#include "font/render_font_image.h"
#include "job/printer_session.h"
#include "korean_download.h"
#include "profiles/charset_profiles.h"
#include "pseudo_terminal.h"
#include "run_cli.h"
#include "stream/download_framing.h"
#include "stream/stream_decoder.h"
#include "tcp_listener.h"
#include "temp_dir.h"

namespace tavelin {
namespace {

namespace fs = std::filesystem;
using testing::ExpectUnifontKorean;
using testing::kKoreanStream;
using testing::KoreanDownload;
using testing::RunTavelin;

// Reads back the output speed the command left on the line; O_NOCTTY keeps the test process from
// taking the terminal as its controlling one.
speed_t SpeedOf(const std::string& tty) {
    const int fd = ::open(tty.c_str(), O_RDWR | O_NOCTTY);
    termios t{};
    ::tcgetattr(fd, &t);
    ::close(fd);
    return cfgetospeed(&t);
}

TEST(DownloadCommand, OverAPseudoTerminalAtTheChosenRate) {
    testing::Pty pty;
    // The reader waits for exactly kKoreanStream bytes, drained from the master while the command
    // writes.
    testing::PtyReader reader(pty.master(), std::size_t(kKoreanStream), 4096, {});
    auto args = KoreanDownload(pty.slavePath());
    args.insert(args.end(), {"--baud", "38400"});
    auto run = RunTavelin(args);
    // Join comes before any check, so the whole write has been drained and counted.
    const auto& got = reader.Join();

    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "Finish\n");
    EXPECT_EQ(std::int64_t(got.size()), kKoreanStream);
    ExpectUnifontKorean(got);
    EXPECT_EQ(SpeedOf(pty.slavePath()), B38400);
    // A log gets plain lines, no bar redrawn in place.
    EXPECT_NE(run.err.find("Font Downloading...... done"), std::string::npos) << run.err;
    // When stderr is not a terminal, progress must be plain lines with no carriage return
    // redrawing a bar.
    EXPECT_EQ(run.err.find('\r'), std::string::npos);
}

TEST(DownloadCommand, OverATcpSocketOnLoopback) {
    testing::TcpListener printer;
    auto run = RunTavelin(KoreanDownload("socket://127.0.0.1:" + std::to_string(printer.Port())));
    const auto got = printer.Received(0, std::chrono::seconds(30));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "Finish\n");
    ASSERT_TRUE(got);
    ExpectUnifontKorean(*got);
}

TEST(DownloadCommand, ATerminalGetsABarWithRateAndTimeLeft) {
    testing::TempDir dir;
    const auto file = (dir / "korean.bin").string();
    // The third argument gives the command a terminal, so stderr gets a bar redrawn with '\r' that
    // shows rate, time left and glyph rate.
    auto run = RunTavelin(KoreanDownload("file:" + file), "", true);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("\r"), std::string::npos);
    EXPECT_NE(run.err.find("100%"), std::string::npos) << run.err;
    // Only the common suffix is checked, since the prefix depends on how fast the run went.
    EXPECT_NE(run.err.find("B/s"), std::string::npos) << run.err;  // kB/s or MB/s
    EXPECT_NE(run.err.find(" left"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("glyphs/s"), std::string::npos) << run.err;
    ExpectUnifontKorean(testing::ReadBytes(file));
}

TEST(DownloadCommand, APrinterThatHangsUpMidTransferIsAFailure) {
    // The listener resets after 100,000 bytes, so exactly that many arrive. The command must then
    // exit 1, name the target and report its progress against the whole stream length.
    testing::TcpListener printer(testing::TcpListener::Mode::ResetAfter, 100'000);
    const auto target = "socket://127.0.0.1:" + std::to_string(printer.Port());
    auto run = RunTavelin(KoreanDownload(target));
    const auto got = printer.Received(0, std::chrono::seconds(30));
    ASSERT_TRUE(got);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out.find("Finish"), std::string::npos);
    EXPECT_NE(run.err.find(target), std::string::npos) << run.err;
    // How far it got, of the whole stream.
    EXPECT_NE(run.err.find(" of " + GroupedDigits(kKoreanStream) + " bytes"), std::string::npos)
        << run.err;
    EXPECT_EQ(got->size(), 100'000u);
}

TEST(DownloadCommand, AnUnopenablePortSendsNothingAndFails) {
    testing::TempDir dir;
    // Three kinds of target that cannot be opened: a missing device, a file in a folder that does
    // not exist, and loopback port 1, where no listener is expected. Each must report 0 bytes of
    // the whole length.
    const std::string cases[] = {
        "/dev/ttyTAVELIN-NONE",
        "file:" + (dir / "no-such-folder" / "out.bin").string(),
        "socket://127.0.0.1:1",
    };
    for (const auto& port : cases) {
        auto run = RunTavelin(KoreanDownload(port));
        EXPECT_EQ(run.exitCode, 1) << port << "\n" << run.err;
        EXPECT_EQ(run.out.find("Finish"), std::string::npos) << port;
        EXPECT_NE(run.err.find("Nothing was sent (0 of " + GroupedDigits(kKoreanStream)),
                  std::string::npos)
            << run.err;
    }
}

TEST(DownloadCommand, ARefusedSerialSettingWritesNothingAtAll) {
    testing::Pty pty;
    // 12345 is not a standard rate; its refusal must come before any byte is written.
    auto run = RunTavelin(KoreanDownload("serial:" + pty.slavePath() + "?baud=12345"));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out.find("Finish"), std::string::npos);
    EXPECT_NE(run.err.find("Nothing was sent"), std::string::npos) << run.err;
    std::uint8_t byte;
    // A read from the master must yield no byte, not even the start of the stream.
    EXPECT_LT(::read(pty.master(), &byte, 1), 1) << "not even the lead-in";
}

TEST(DownloadCommand, AFontOfAnotherCharacterSetIsRefusedBeforeAnythingIsSent) {
    testing::TempDir dir;
    const auto file = dir / "out.bin";
    // IPAMincho does not serve Big5, which is a refusal with exit 1 rather than a usage error; the
    // output file must never be created.
    auto run = RunTavelin({"download", "--charset", "big5", "--font", "IPAMincho", "--port",
                           "file:" + file.string()});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("The character set of the font [IPAMincho] is not the Traditional "
                           "Chinese"),
              std::string::npos)
        << run.err;
    EXPECT_FALSE(fs::exists(file));
}

TEST(DownloadCommand, UsageErrorsExitWithTwo) {
    testing::TempDir dir;
    const auto port = "file:" + (dir / "out.bin").string();
    // Each case alters one option of an otherwise ordinary download, and the last omits --port;
    // args[4] is the --font value, printed to tell the cases apart.
    const std::vector<std::string> cases[] = {
        {"download", "--charset", "big5", "--font", "No Such Family Anywhere", "--port", port},
        {"download", "--charset", "big5", "--font", "IPAMincho", "--script", "big5", "--port",
         port},
        {"download", "--charset", "big5", "--font", "Unifont", "--font-id", "9", "--port", port},
        {"download", "--charset", "big5", "--font", "Unifont", "--baud", "4800", "--port", port},
        {"download", "--charset", "big5", "--font", "Unifont"},
    };
    for (const auto& args : cases) {
        auto run = RunTavelin(args);
        EXPECT_EQ(run.exitCode, 2) << args[4] << "\n" << run.err;
        EXPECT_FALSE(fs::exists(dir / "out.bin"));
    }
}

}  // namespace
}  // namespace tavelin
