/*
 * Opens a pseudo-terminal pair for a port under test and drains its master side on a background
 * thread. Pty keeps its own descriptor for the slave, so the line stays up while the port opens
 * and closes the slave by path. PtyReader gets the master descriptor, collects bytes until it has
 * the expected count or the line stays quiet for 20 seconds, and Join hands them over once the
 * thread has ended.
 */
#include "pseudo_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <stdexcept>

namespace tavelin::testing {

Pty::Pty() {
    char name[256] = {};
    // openpty writes the slave's path into `name`. The master is then made non-blocking, so a read
    // in Run returns at once on an empty line and the quiet timeout can still be checked.
    if (::openpty(&master_, &slaveKeep_, name, nullptr, nullptr) != 0)
        throw std::runtime_error("openpty failed");
    slavePath_ = name;
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
}

Pty::~Pty() {
    ::close(slaveKeep_);
    ::close(master_);
}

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
    while (got_.size() < expected) {
        // While paused, lastData keeps moving forward, so time spent paused never counts toward
        // the 20-second quiet limit.
        if (paused_) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            lastData = std::chrono::steady_clock::now();
            continue;
        }
        pollfd p{master, POLLIN, 0};
        ::poll(&p, 1, 50);
        // With nothing to read, read returns -1 after the 50 ms poll. That and 0 both count as no
        // data, and only 20 s of that ends the loop.
        const auto n = ::read(master, buffer.data(), buffer.size());
        if (n > 0) {
            got_.insert(got_.end(), buffer.begin(), buffer.begin() + n);
            lastData = std::chrono::steady_clock::now();
            // Sleeping after each chunk keeps the master from draining fast, so the writer feels
            // back pressure as it would from a slow printer.
            if (pause.count() > 0) std::this_thread::sleep_for(pause);
        } else if (std::chrono::steady_clock::now() - lastData > kQuiet) {
            break;
        }
    }
}

// After Join the thread is no longer joinable, so the destructor skips its own join.
const std::vector<std::uint8_t>& PtyReader::Join() {
    if (thread_.joinable()) thread_.join();
    return got_;
}

}  // namespace tavelin::testing
