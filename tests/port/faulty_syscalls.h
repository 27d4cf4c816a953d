#pragma once
// The real system calls, with the faults a test asks for: an errno on open, EINTR now and
// then, or a write error once a number of bytes has gone out.
#include <atomic>
#include <cerrno>
#include <map>
#include <optional>
#include <string>

#include "port/syscalls.h"

namespace tavelin::testing {

class FaultySysCalls : public SysCalls {
  public:
    std::map<std::string, int> openErrors;   // path -> errno
    int eintrEvery = 0;                      // every Nth write is interrupted first
    std::optional<std::uint64_t> failAfter;  // bytes that go out before writes fail
    int failError = EIO;
    std::atomic<std::uint64_t> written{0};
    std::atomic<int> writeCalls{0};
    std::atomic<int> interrupted{0};

    int Open(const char* path, int flags, mode_t mode) override {
        if (const auto e = openErrors.find(path); e != openErrors.end()) {
            errno = e->second;
            return -1;
        }
        return SysCalls::Open(path, flags, mode);
    }
    ssize_t Write(int fd, const void* data, std::size_t size) override {
        return Faulty(size, [&](std::size_t n) { return SysCalls::Write(fd, data, n); });
    }
    ssize_t Send(int fd, const void* data, std::size_t size, int flags) override {
        return Faulty(size, [&](std::size_t n) { return SysCalls::Send(fd, data, n, flags); });
    }

  private:
    template <class Call>
    ssize_t Faulty(std::size_t size, Call call) {
        const int n = ++writeCalls;
        if (eintrEvery > 0 && n % eintrEvery == 0) {
            ++interrupted;
            errno = EINTR;
            return -1;
        }
        if (failAfter) {
            if (written >= *failAfter) {
                errno = failError;
                return -1;
            }
            size = std::min<std::size_t>(size, static_cast<std::size_t>(*failAfter - written));
        }
        const auto r = call(size);
        if (r > 0) written += static_cast<std::uint64_t>(r);
        return r;
    }
};

}  // namespace tavelin::testing
