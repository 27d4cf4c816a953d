/*
 * Implements the test helpers: writing and reading files, a pseudo-terminal pair, a threaded
 * reader of its master side, a single-connection loopback TCP listener and a byte pattern.
 * PtyReader and LoopbackPrinter each start a std::thread in their constructor that appends to
 * got_. Their Join waits for that thread before returning got_, so got_ is read only once the
 * thread is done. The destructors join as well, so a thread never outlives the object whose
 * members it writes.
 */
#include "test_util.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace tavelin::testing {

namespace fs = std::filesystem;

// Parent folders are created first so a test can write a deep path in one call. An existing file
// is overwritten.
void WriteText(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

std::vector<std::uint8_t> ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// openpty leaves both ends open. The slave descriptor is kept so the line stays up while the port
// opens and closes its own descriptor on the slave path. The master is made non-blocking, so a
// read with nothing waiting returns at once and the reader's quiet timer can run.
Pty::Pty() {
    char name[256] = {};
    if (::openpty(&master_, &slaveKeep_, name, nullptr, nullptr) != 0)
        throw std::runtime_error("openpty failed");
    slavePath_ = name;
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
}

Pty::~Pty() {
    ::close(slaveKeep_);
    ::close(master_);
}

// thread_ is declared after got_ and paused_, so both are constructed before the thread starts. A
// reader built with startPaused holds off from its first read.
PtyReader::PtyReader(int master, std::size_t expected, std::size_t chunk,
                     std::chrono::microseconds pause, bool startPaused)
    : paused_(startPaused), thread_([=, this] { Run(master, expected, chunk, pause); }) {}

PtyReader::~PtyReader() {
    if (thread_.joinable()) thread_.join();
}

void PtyReader::Run(int master, std::size_t expected, std::size_t chunk,
                    std::chrono::microseconds pause) {
    std::vector<std::uint8_t> buffer(chunk);
    auto lastData = std::chrono::steady_clock::now();
    // Generous: a loaded machine may leave the writer without a core for a while.
    constexpr auto kQuiet = std::chrono::seconds(20);
    // The loop ends once `expected` bytes have arrived or after 20 quiet seconds. While paused,
    // lastData is reset on each tick, so time spent paused never counts toward the quiet limit.
    while (got_.size() < expected) {
        if (paused_) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            lastData = std::chrono::steady_clock::now();
            continue;
        }
        pollfd p{master, POLLIN, 0};
        ::poll(&p, 1, 50);
        const auto n = ::read(master, buffer.data(), buffer.size());
        if (n > 0) {
            got_.insert(got_.end(), buffer.begin(), buffer.begin() + n);
            lastData = std::chrono::steady_clock::now();
            // Sleeping after every chunk slows the reader to a printer's pace. For example,
            // 256-byte chunks with 1 ms each take at least a second for 256 KiB.
            if (pause.count() > 0) std::this_thread::sleep_for(pause);
        } else if (std::chrono::steady_clock::now() - lastData > kQuiet) {
            break;
        }
    }
}

const std::vector<std::uint8_t>& PtyReader::Join() {
    if (thread_.joinable()) thread_.join();
    return got_;
}

// Binding loopback with port 0 lets the kernel choose a free port, which getsockname then reports.
// The thread accepts one connection and reads until EOF, an error, or `limit` bytes. Each read is
// capped at what is left, so got_ never exceeds limit. Closing the connection at that point is
// what a full printer looks like to the sender.
LoopbackPrinter::LoopbackPrinter(std::size_t limit) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    ::listen(listener_, 1);
    thread_ = std::thread([this, limit] {
        const int conn = ::accept(listener_, nullptr, nullptr);
        char buffer[65536];
        while (got_.size() < limit) {
            const auto n = ::read(conn, buffer, std::min(sizeof buffer, limit - got_.size()));
            if (n <= 0) break;
            got_.insert(got_.end(), buffer, buffer + n);
        }
        ::close(conn);
    });
}

LoopbackPrinter::~LoopbackPrinter() {
    if (thread_.joinable()) thread_.join();
    ::close(listener_);
}

const std::vector<std::uint8_t>& LoopbackPrinter::Join() {
    thread_.join();
    return got_;
}

// The values repeat every 251 bytes (0 to 250), a period that never lines up with power-of-two
// chunk sizes, so a shifted byte changes the content seen at a chunk edge.
std::vector<std::uint8_t> Pattern(std::size_t size) {
    std::vector<std::uint8_t> data(size);
    for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<std::uint8_t>(i % 251);
    return data;
}

}  // namespace tavelin::testing
