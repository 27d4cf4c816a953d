/*
 * Starts `serve --json` as a separate process listening on loopback with a pseudo-terminal link
 * and a state directory. The in-process command line then sends it downloads, clears and garbage
 * over the socket or through the link. Each job the server ends produces one JSON line on its
 * stdout, which NextJob reads in order and ExpectJob checks for kind, success and peer. The tests
 * cover what is saved in the state directory, one sender not holding up another, a job ended by
 * quiet time, memory under endless junk, and refused addresses.
 */
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "run_cli.h"
#include "serve_process.h"
#include "temp_dir.h"

namespace tavelin {
namespace {

using Json = nlohmann::json;
using testing::RunTavelin;
using testing::ServeProcess;
namespace fs = std::filesystem;

// A running `serve --json` on a free port and a pty link.
struct Served {
    testing::TempDir dir;
    std::string link = (dir / "printer").string();
    fs::path state = dir / "state";
    ServeProcess process;
    int port = 0;

    // Port 0 lets the system choose; the chosen port is parsed from after the last colon of the
    // listening line on stderr. The constructor also waits for the pseudo-terminal line, so the
    // link exists before any test writes to it.
    explicit Served(const char* quiet = "0.5")
        : process({"--listen", "127.0.0.1:0", "--pty", link, "--state", state.string(), "--json",
                   "--quiet", quiet}) {
        auto line = process.ErrLineWith("listening on 127.0.0.1:");
        if (!line) throw std::runtime_error("serve did not start: " + process.errText);
        port = std::stoi(line->substr(line->rfind(':') + 1));
        if (!process.ErrLineWith("pseudo-terminal")) throw std::runtime_error("no pty");
    }
    std::string Socket() const { return "socket://127.0.0.1:" + std::to_string(port); }
    Json NextJob() {
        auto line = process.OutLine();
        // Returns an empty Json when no line comes, which ExpectJob reports as a missing line.
        if (!line) return Json();
        return Json::parse(*line);
    }
};

int Connect(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(std::uint16_t(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool SendAll(int fd, const std::uint8_t* p, std::size_t n) {
    while (n > 0) {
        // MSG_NOSIGNAL turns a peer that has gone into a failed send, instead of a SIGPIPE that
        // would end the test process; partial sends loop until all n bytes are out.
        const auto sent = ::send(fd, p, n, MSG_NOSIGNAL);
        if (sent <= 0) return false;
        p += sent;
        n -= std::size_t(sent);
    }
    return true;
}

void SendText(const std::string& path, const std::string& text) {
    // O_NOCTTY keeps the pseudo-terminal from becoming the test's controlling terminal.
    const int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(fd, 0) << path;
    ASSERT_EQ(::write(fd, text.data(), text.size()), ssize_t(text.size()));
    ::close(fd);
}

std::vector<std::string> Download(const std::string& charset, int id, const std::string& port) {
    return {"download",  "--charset",        charset,  "--size", "16", "--font", "Unifont",
            "--font-id", std::to_string(id), "--port", port};
}

void ExpectJob(const Json& job, const std::string& kind, bool ok, const std::string& peer) {
    ASSERT_TRUE(job.is_object()) << "no line for the " << kind;
    EXPECT_EQ(job["kind"], kind) << job.dump();
    EXPECT_EQ(job["ok"], ok) << job.dump();
    // Socket jobs pass an empty peer and skip this check; pty jobs are checked against the device
    // path the link points to.
    if (!peer.empty()) {
        EXPECT_EQ(job["peer"], peer) << job.dump();
    }
}

std::size_t FilesIn(const fs::path& dir) {
    return std::size_t(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

TEST(ServeCommand, ReadsDownloadsClearsAndGarbageOverASocketAndItsPty) {
    Served s;
    const auto pty = fs::read_symlink(s.link).string();
    const auto reference = s.dir / "reference.bin";
    // A file download of the same font gives the exact bytes the server should store and count.
    ASSERT_EQ(RunTavelin(Download("korean", 3, "file:" + reference.string())).exitCode, 0);

    auto run = RunTavelin(Download("korean", 3, s.Socket()));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    auto job = s.NextJob();
    ExpectJob(job, "download", true, "");
    EXPECT_EQ(job["font_id"], 3);
    EXPECT_EQ(job["charset"], "korean");
    EXPECT_EQ(job["size"], 16);
    EXPECT_EQ(job["bytes"], fs::file_size(reference));
    EXPECT_TRUE(job["fault"].is_null());
    EXPECT_EQ(testing::ReadBytes(s.state / "font-3.bin"), testing::ReadBytes(reference));
    EXPECT_GT(fs::file_size(s.state / "font-3.png"), 0u);

    const int fd = Connect(s.port);
    // A connection that sends six bytes and then closes must still end as one job.
    ASSERT_TRUE(SendAll(fd, reinterpret_cast<const std::uint8_t*>("hello?"), 6));
    ::close(fd);
    job = s.NextJob();
    ExpectJob(job, "other", false, "");
    EXPECT_EQ(job["bytes"], 6);
    EXPECT_TRUE(job["font_id"].is_null());

    run = RunTavelin(Download("gb", 5, s.link));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    job = s.NextJob();
    ExpectJob(job, "download", true, pty);
    EXPECT_EQ(job["font_id"], 5);
    EXPECT_EQ(job["charset"], "gb");
    EXPECT_TRUE(fs::exists(s.state / "font-5.bin"));
    EXPECT_TRUE(fs::exists(s.state / "font-5.png"));

    SendText(s.link, "\x01\x02 not a command");
    ExpectJob(s.NextJob(), "other", false, pty);

    run = RunTavelin({"clear", "--yes", "--port", s.link});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    job = s.NextJob();
    ExpectJob(job, "clear", true, pty);
    // 11 bytes reached the server for the clear, and afterwards the state directory holds nothing.
    EXPECT_EQ(job["bytes"], 11);
    EXPECT_EQ(FilesIn(s.state), 0u);

    ASSERT_EQ(RunTavelin(Download("korean", 1, s.Socket())).exitCode, 0);
    ExpectJob(s.NextJob(), "download", true, "");
    // One download saves two files: the .bin stream and its .png sheet.
    EXPECT_EQ(FilesIn(s.state), 2u);
    ASSERT_EQ(RunTavelin({"clear", "--yes", "--port", s.Socket()}).exitCode, 0);
    ExpectJob(s.NextJob(), "clear", true, "");
    EXPECT_EQ(FilesIn(s.state), 0u);

    EXPECT_EQ(s.process.Terminate(), 0);
    EXPECT_FALSE(fs::exists(fs::symlink_status(s.link)));  // its link goes with it
}

// One sender stops halfway; another downloads meanwhile and gets its line first.
TEST(ServeCommand, ASlowSenderHoldsNoOtherSenderUp) {
    Served s("30");  // the slow sender's pause must not end its job
    const auto reference = s.dir / "reference.bin";
    ASSERT_EQ(RunTavelin(Download("gb", 2, "file:" + reference.string())).exitCode, 0);
    const auto stream = testing::ReadBytes(reference);

    const int slow = Connect(s.port);
    // Half the stream is sent and the connection is held open. The second download must still get
    // its line first, so the server serves the two connections side by side.
    ASSERT_TRUE(SendAll(slow, stream.data(), stream.size() / 2));
    ASSERT_EQ(RunTavelin(Download("korean", 4, s.Socket())).exitCode, 0);
    auto job = s.NextJob();
    ExpectJob(job, "download", true, "");
    EXPECT_EQ(job["font_id"], 4);

    ASSERT_TRUE(
        SendAll(slow, stream.data() + stream.size() / 2, stream.size() - stream.size() / 2));
    ::close(slow);
    job = s.NextJob();
    ExpectJob(job, "download", true, "");
    EXPECT_EQ(job["font_id"], 2);
    EXPECT_EQ(s.process.Terminate(), 0);
}

TEST(ServeCommand, ASenderThatVanishesMidBlockGetsAFailedLine) {
    Served s;
    const auto reference = s.dir / "reference.bin";
    ASSERT_EQ(RunTavelin(Download("korean", 6, "file:" + reference.string())).exitCode, 0);
    const auto stream = testing::ReadBytes(reference);
    const int fd = Connect(s.port);
    // 5500 bytes stop inside the stream. After the quiet time the job fails, reports the bytes
    // received and saves no font file.
    ASSERT_TRUE(SendAll(fd, stream.data(), 5500));
    // It neither sends more nor closes: the quiet time ends its job.
    auto job = s.NextJob();
    ExpectJob(job, "download", false, "");
    EXPECT_EQ(job["font_id"], 6);
    EXPECT_EQ(job["bytes"], 5500);
    EXPECT_NE(job["fault"].get<std::string>().find("ends inside block 6"), std::string::npos)
        << job.dump();
    ::close(fd);
    EXPECT_FALSE(fs::exists(s.state / "font-6.bin"));
    EXPECT_EQ(s.process.Terminate(), 0);
}

// Reads a kB field from /proc/<pid>/status, such as VmRSS for resident memory now or VmHWM for its
// peak; returns -1 if the field is absent.
long StatusKb(pid_t pid, const std::string& field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with(field + ":")) return std::stol(line.substr(field.size() + 1));
    return -1;
}

// Junk without end on the pty and over sockets that reconnect as they are cut off: memory
// stays within a few streams' worth, and the printer still answers afterwards.
TEST(ServeCommand, MemoryStaysBoundedWhilePeersStreamJunk) {
    Served s;
    const long before = StatusKb(s.process.Pid(), "VmRSS");
    std::atomic<bool> stop{false};
    std::string junk(64 * 1024, '\0');
    // A fixed repeating byte pattern, so each run sends the same junk.
    for (std::size_t i = 0; i < junk.size(); ++i) junk[i] = char(i * 131 % 251);
    // Now and then a header that claims huge lengths.
    junk.replace(1000, 40, "\r\r~C,1,\xC1\x63\xC5\xE9\xA4\xA4\xA4\xE5,24,24,99999,999999999\r");
    std::thread pty([&] {
        // Opened non-blocking, so a full pty makes write fail instead of blocking the thread; the
        // thread then waits 1 ms and tries again.
        const int fd = ::open(s.link.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        while (!stop && fd >= 0)
            if (::write(fd, junk.data(), junk.size()) < 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));  // a full line
        ::close(fd);
    });
    std::thread socket([&] {
        // When the server cuts a connection off, SendAll fails and the loop connects again.
        while (!stop) {
            const int fd = Connect(s.port);
            while (!stop &&
                   SendAll(fd, reinterpret_cast<const std::uint8_t*>(junk.data()), junk.size())) {
            }
            ::close(fd);
        }
    });
    // The junk's own lines, read as they come so the printer never waits for its reader.
    std::vector<Json> lines;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (std::chrono::steady_clock::now() < end)
        if (auto line = s.process.OutLine(std::chrono::milliseconds(100)))
            lines.push_back(Json::parse(*line));
    stop = true;
    pty.join();
    socket.join();
    EXPECT_FALSE(lines.empty());
    for (const auto& job : lines) {
        // Junk must never make a successful job.
        EXPECT_EQ(job["ok"], false) << job.dump();
    }
    const long peak = StatusKb(s.process.Pid(), "VmHWM");
    // The peak resident size may grow by less than 24 MiB (24 * 1024 kB) over the size at start.
    EXPECT_LT(peak - before, 24 * 1024) << "peak " << peak << " kB, at start " << before << " kB";

    ASSERT_EQ(RunTavelin({"clear", "--yes", "--port", s.Socket()}).exitCode, 0);
    for (;;) {  // the junk's own lines first
        auto job = s.NextJob();
        ASSERT_TRUE(job.is_object()) << "no line for the clear";
        if (job["kind"] == "clear") break;
        EXPECT_FALSE(job["ok"]) << job.dump();
    }
    EXPECT_EQ(s.process.Terminate(), 0);
}

TEST(ServeCommand, AnAddressItCannotTakeIsAnError) {
    // 99999 is above the largest TCP port, 65535, so it is a usage error with exit 2.
    auto run = RunTavelin({"serve", "--listen", "127.0.0.1:99999"});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("--listen 127.0.0.1:99999 has port '99999'"), std::string::npos)
        << run.err;
    testing::TempDir dir;
    testing::WriteText(dir / "taken", "mine");
    // A --pty path that is already a regular file is refused with exit 1, and the file keeps its 4
    // bytes.
    run = RunTavelin({"serve", "--pty", (dir / "taken").string()});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("is not a link"), std::string::npos) << run.err;
    EXPECT_EQ(testing::ReadBytes(dir / "taken").size(), 4u);
}

}  // namespace
}  // namespace tavelin
