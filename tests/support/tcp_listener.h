#pragma once
// A printer stand-in on a loopback TCP port: it keeps what each connection sent.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace tavelin::testing {

class TcpListener {
  public:
    enum class Mode {
        Collect,     // read to the end, then close
        ResetAfter,  // read `resetAfter` bytes, then drop the connection with a reset; the
                     // sender can have no more than about 100 kB in flight
        Hold,        // read to the end, keep the connection open until Release()
    };

    explicit TcpListener(Mode mode = Mode::Collect, std::size_t resetAfter = 0);
    ~TcpListener();
    TcpListener(const TcpListener&) = delete;
    TcpListener& operator=(const TcpListener&) = delete;

    int Port() const { return port_; }
    // The bytes of the `index`th connection once it ended, or nullopt when none ended in time.
    std::optional<std::vector<std::uint8_t>> Received(std::size_t index,
                                                      std::chrono::milliseconds wait);
    // Connections accepted so far.
    std::size_t Accepted();
    // Lets held connections close.
    void Release();

  private:
    void Serve();
    void Handle(int fd);

    Mode mode_;
    std::size_t resetAfter_;
    int listenFd_ = -1;
    int port_ = 0;
    bool stop_ = false;
    bool released_ = false;
    std::size_t accepted_ = 0;
    std::vector<std::vector<std::uint8_t>> done_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::thread> workers_;
    std::thread acceptor_;
};

}  // namespace tavelin::testing
