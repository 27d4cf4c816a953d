#pragma once
// Temporary folders, pseudo-terminals and readers for the tests of the port layer.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "scratch_dir.h"

namespace tavelin::testing {

using TempDir = ScratchDir;

void WriteText(const std::filesystem::path& file, const std::string& text);
std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& file);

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

// A printer on loopback: takes one connection and reads until EOF, or closes after `limit`.
class LoopbackPrinter {
  public:
    explicit LoopbackPrinter(std::size_t limit = SIZE_MAX);
    ~LoopbackPrinter();
    LoopbackPrinter(const LoopbackPrinter&) = delete;
    LoopbackPrinter& operator=(const LoopbackPrinter&) = delete;
    int port() const { return port_; }
    const std::vector<std::uint8_t>& Join();

  private:
    int listener_ = -1;
    int port_ = 0;
    std::vector<std::uint8_t> got_;
    std::thread thread_;
};

// 0, 1, 2, ... 250, 0, ... : a pattern where a lost, doubled or swapped byte shows.
std::vector<std::uint8_t> Pattern(std::size_t size);

}  // namespace tavelin::testing
