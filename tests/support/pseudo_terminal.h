#pragma once
// Pseudo-terminals: a serial line the tests own at both ends.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace tavelin::testing {

// A pseudo-terminal pair; the port opens the slave by its path, the test reads the master.
class Pty {
  public:
    Pty();
    ~Pty();
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;
    const std::string& slavePath() const { return slavePath_; }
    int master() const { return master_; }

  private:
    int master_ = -1;
    int slaveKeep_ = -1;  // keeps the line up between the port's opens
    std::string slavePath_;
};

// Reads the master side on a thread until `expected` bytes came or the line stays quiet too
// long. `chunk` and `pause` make it as slow as a printer.
class PtyReader {
  public:
    // A reader that starts paused takes nothing until Resume().
    PtyReader(int master, std::size_t expected, std::size_t chunk, std::chrono::microseconds pause,
              bool startPaused = false);
    ~PtyReader();
    // Waits for the thread; the bytes it read.
    const std::vector<std::uint8_t>& Join();
    void Resume() { paused_ = false; }
    void Pause() { paused_ = true; }

  private:
    void Run(int master, std::size_t expected, std::size_t chunk, std::chrono::microseconds pause);
    std::vector<std::uint8_t> got_;
    std::atomic<bool> paused_{false};
    std::thread thread_;
};

}  // namespace tavelin::testing
