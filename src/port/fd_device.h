#pragma once
// A device on a non-blocking file descriptor: what every Linux backend shares. Writes go into
// an output queue that is handed to the system in one write whenever it fills (and by Flush and
// Drain), so a stream sent byte by byte costs one system call per queue, not per byte. A write
// completes while the queue has room; bytes the system has not taken stay queued, in order.
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "port/device.h"
#include "port/syscalls.h"

namespace tavelin {

class FdDevice : public Device {
  public:
    FdDevice(SysCalls& sys, UniqueFd fd, std::string path);

    WriteResult Write(std::span<const std::uint8_t> data) override;
    bool Completed() override;
    bool AwaitRoom(int timeoutMs) override;
    void Flush() override { Push(); }
    std::uint64_t BytesTaken() const override { return taken_; }
    std::uint64_t BytesKept() const override { return kept_.size() - keptHead_; }
    bool Drain(int stallLimitMs, int stalledForMs, const Pump& pump) override;

    int LastError() const override { return lastError_; }
    bool Broken() const override { return broken_; }
    std::string Path() const override { return path_; }

  protected:
    using Clock = std::chrono::steady_clock;
    static constexpr std::size_t kDefaultQueue = 4096;

    // One attempt of the system's write: bytes taken, or -1 with errno.
    virtual ssize_t WriteSome(const std::uint8_t* data, std::size_t size);
    // After everything kept has gone to the system: wait until it has passed it on. `since` is
    // the last time anything moved.
    virtual bool DrainBeyond(int /*stallLimitMs*/, Clock::time_point /*since*/,
                             const Pump& /*pump*/) {
        return true;
    }
    // Waits while the system's own output queue (TIOCOUTQ, SIOCOUTQ) empties, for as long as it
    // or BytesDelivered() keeps moving; `pendingError` may name an error that ends the wait.
    // False, noted, on a stall or a stop.
    bool WaitSystemQueueEmpties(int stallLimitMs, Clock::time_point since, const Pump& pump,
                                const std::function<int()>& pendingError = {});
    // Notes a stop the pump asked for.
    bool Stopped() {
        Note(ECANCELED);
        return false;
    }
    // Waits up to `timeoutMs` for room to write; false on an error other than EINTR.
    bool WaitWritable(int timeoutMs);
    void Fail(int error);
    void Note(int error) { lastError_ = error; }
    void SetCapacity(std::size_t bytes) { capacity_ = bytes > 0 ? bytes : 1; }
    SysCalls& sys() const { return sys_; }
    int fd() const { return fd_.get(); }
    // The descriptor, for a device that closes it itself; writes fail after.
    UniqueFd TakeFd() { return std::move(fd_); }

  private:
    // Hands kept bytes to the system until it stops taking them.
    void Push();
    bool HasRoom() const { return BytesKept() < capacity_; }
    // Writes from `data` until the system stops taking; returns the bytes taken.
    std::size_t Put(const std::uint8_t* data, std::size_t size);
    void Keep(const std::uint8_t* data, std::size_t size);

    SysCalls& sys_;
    UniqueFd fd_;
    std::string path_;
    std::vector<std::uint8_t> kept_;
    std::size_t keptHead_ = 0;
    std::uint64_t taken_ = 0;
    std::size_t capacity_ = kDefaultQueue;
    int lastError_ = 0;
    bool broken_ = false;
};

}  // namespace tavelin
