// What only a whole process shows: pipes whose reader leaves, FIFOs, two writers of one file,
// a file size limit that stops a write half-way, a font cut short while it is drawn.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "child_process.h"
#include "stream/stream_decoder.h"
#include "temp_dir.h"

namespace tavelin {
namespace {

namespace fs = std::filesystem;
using testing::Child;
using testing::ReadBytes;
using testing::TempDir;

// Base arguments shared by the tests here; With appends the port and any other options to a copy.
const std::vector<std::string> kGbDownload = {"download", "--charset", "gb",     "--size",
                                              "16",       "--font",    "Unifont"};

std::vector<std::string> With(std::vector<std::string> args, const std::vector<std::string>& more) {
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

std::string TextOf(const fs::path& file) {
    const auto bytes = ReadBytes(file);
    return {bytes.begin(), bytes.end()};
}

std::vector<std::string> Names(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename());
    // Sorted so the expected lists compare regardless of directory order.
    std::sort(names.begin(), names.end());
    return names;
}

bool ExitedWith(int status, int code) {
    // False for a process ended by a signal, since WIFEXITED rules that case out.
    return WIFEXITED(status) && WEXITSTATUS(status) == code;
}

TEST(ProcessOutputs, DevStdoutIntoAPipeCarriesTheWholeStream) {
    int pipeFds[2];
    ASSERT_EQ(pipe2(pipeFds, O_CLOEXEC), 0);  // the child keeps only its stdout
    Child child(With(kGbDownload, {"--port", "file:/dev/stdout"}), {.out = pipeFds[1]});
    // Closes the parent's write end so read sees end of file once the child exits; a copy left
    // open here would keep the loop below waiting forever.
    close(pipeFds[1]);
    std::vector<std::uint8_t> got;
    std::uint8_t chunk[65536];
    // Collects everything until end of file, in chunks of up to 64 KiB.
    for (ssize_t n; (n = read(pipeFds[0], chunk, sizeof chunk)) > 0;)
        got.insert(got.end(), chunk, chunk + n);
    close(pipeFds[0]);
    EXPECT_TRUE(ExitedWith(child.Wait(), 0));
    const std::string finish = "Finish\n";  // stdout is the stream's way out too
    ASSERT_GT(got.size(), finish.size());
    EXPECT_EQ(std::string(got.end() - long(finish.size()), got.end()), finish);
    // Stripping the status line leaves exactly the stream, which must decode whole.
    got.resize(got.size() - finish.size());
    EXPECT_TRUE(DecodeDownloadStream(got).Ok());
}

TEST(ProcessOutputs, AReaderThatLeavesIsAnErrorNamingTheTarget) {
    TempDir dir;
    int pipeFds[2];
    ASSERT_EQ(pipe2(pipeFds, O_CLOEXEC), 0);  // the child keeps only its stdout
    Child child(With(kGbDownload, {"--port", "file:/dev/stdout"}),
                {.out = pipeFds[1], .errFile = dir / "err"});
    close(pipeFds[1]);
    std::size_t taken = 0;
    std::uint8_t chunk[1000];
    // Reads at most 50,000 bytes and then closes the read end, so the child's later writes meet a
    // pipe with no reader; the stream must be longer than that for this case to arise.
    while (taken < 50'000) {
        const ssize_t n = read(pipeFds[0], chunk, std::min(sizeof chunk, 50'000 - taken));
        if (n <= 0) break;
        taken += std::size_t(n);
    }
    close(pipeFds[0]);
    const int status = child.Wait();
    // The child must exit with status 1 rather than die by SIGPIPE, and its message must name the
    // --port target.
    EXPECT_TRUE(ExitedWith(status, 1)) << "status " << status;
    EXPECT_NE(TextOf(dir / "err").find("file:/dev/stdout: /dev/stdout lost its reader after"),
              std::string::npos)
        << TextOf(dir / "err");
}

TEST(ProcessOutputs, AFifoNobodyReadsFailsAtOnce) {
    TempDir dir;
    const auto fifo = dir / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // A hang would never end: the open does not wait for a reader at all.
    const auto start = std::chrono::steady_clock::now();
    Child child({"clear", "--yes", "--port", "file:" + fifo.string()}, {.errFile = dir / "err"});
    EXPECT_TRUE(ExitedWith(child.Wait(), 1));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_NE(TextOf(dir / "err").find("is a pipe (FIFO) that no program is reading"),
              std::string::npos)
        << TextOf(dir / "err");
}

TEST(ProcessOutputs, TwoDownloadsIntoOneFileLeaveOneWholeStream) {
    TempDir dir;
    const auto one = dir / "one.bin", two = dir / "two.bin", both = dir / "both.bin";
    {
        // Each id is first downloaded alone, to get the exact stream it makes.
        Child a(With(kGbDownload, {"--font-id", "1", "--port", "file:" + one.string()}));
        Child b(With(kGbDownload, {"--font-id", "2", "--port", "file:" + two.string()}));
        ASSERT_TRUE(ExitedWith(a.Wait(), 0));
        ASSERT_TRUE(ExitedWith(b.Wait(), 0));
    }
    // Then both write the same file at once. The result must equal one of the two streams whole,
    // not a mix, and no temporary file may be left beside it.
    Child a(With(kGbDownload, {"--font-id", "1", "--port", "file:" + both.string()}));
    Child b(With(kGbDownload, {"--font-id", "2", "--port", "file:" + both.string()}));
    EXPECT_TRUE(ExitedWith(a.Wait(), 0));
    EXPECT_TRUE(ExitedWith(b.Wait(), 0));
    const auto got = ReadBytes(both);
    EXPECT_TRUE(got == ReadBytes(one) || got == ReadBytes(two)) << got.size() << " bytes";
    EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"both.bin", "one.bin", "two.bin"}));
}

TEST(ProcessOutputs, AWriteStoppedHalfWayLeavesTheOldFile) {
    TempDir dir;
    const auto image = dir / "image.bin";
    testing::WriteText(image, "the image of yesterday");
    // The image is some 260 kB: the system stops the process at 100 kB (SIGXFSZ).
    Child child({"render", "--charset", "gb", "--size", "16", "--font", "Unifont", "--output",
                 image.string()},
                {.errFile = dir / "err", .fileSizeLimit = 100'000});
    // The run must not succeed, the earlier content must be unchanged, and only err and image.bin
    // may remain, so no partial file is left in the directory.
    const int status = child.Wait();
    EXPECT_FALSE(ExitedWith(status, 0)) << "status " << status;
    EXPECT_EQ(TextOf(image), "the image of yesterday");
    EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"err", "image.bin"}));
}

TEST(ProcessOutputs, AFontCutShortWhileDrawnIsAnErrorNotASignal) {
    TempDir dir;
    const fs::path original = "/usr/share/fonts/opentype/unifont/unifont.otf";
    if (!fs::exists(original)) GTEST_SKIP() << original << " is not installed";
    const auto font = dir / "font.otf";
    // Each delay cuts the font at a different moment of the run; the file is first copied back
    // whole each time.
    for (const int afterMs : {0, 20, 60, 150, 300}) {
        SCOPED_TRACE(afterMs);
        fs::copy_file(original, font, fs::copy_options::overwrite_existing);
        Child child({"render", "--charset", "gb", "--size", "16", "--font", font.string(),
                     "--output", (dir / "out.bin").string()},
                    {.errFile = dir / "err"});
        std::this_thread::sleep_for(std::chrono::milliseconds(afterMs));
        // Keeps a third of the bytes; the child may already have finished by now, so success is
        // allowed too.
        fs::resize_file(font, fs::file_size(font) / 3);
        const int status = child.Wait();
        // Whatever the timing, the process must exit normally, and any failure must name the font
        // file.
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        if (WEXITSTATUS(status) != 0) {
            EXPECT_NE(TextOf(dir / "err").find(font.string()), std::string::npos)
                << TextOf(dir / "err");
        }
    }
}

}  // namespace
}  // namespace tavelin
