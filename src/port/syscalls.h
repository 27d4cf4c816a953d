#pragma once
// The system calls the Linux backends make, behind one interface so tests can make any of them
// fail (EINTR, EIO, ENODEV, ...). Each returns what the call returns and leaves errno set.
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <termios.h>

#include <cstddef>
#include <string>
#include <system_error>

namespace tavelin {

class SysCalls {
  public:
    virtual ~SysCalls() = default;
    virtual int Open(const char* path, int flags, mode_t mode);
    virtual int Close(int fd);
    virtual ssize_t Write(int fd, const void* data, std::size_t size);
    virtual ssize_t Send(int fd, const void* data, std::size_t size, int flags);
    virtual ssize_t Read(int fd, void* data, std::size_t size);
    virtual int Poll(pollfd* fds, nfds_t count, int timeoutMs);
    virtual int Ioctl(int fd, unsigned long request, void* arg);
    virtual int TcGetAttr(int fd, termios* attr);
    virtual int TcSetAttr(int fd, int when, const termios* attr);
    virtual int TcDrain(int fd);
    virtual int Fstat(int fd, struct stat* st);
    virtual int Socket(int domain, int type, int protocol);
    virtual int Connect(int fd, const sockaddr* addr, socklen_t len);
    virtual int Shutdown(int fd, int how);
    virtual int Flock(int fd, int operation);
};

// The calls as the C library makes them.
SysCalls& RealSysCalls();

// An owned descriptor, closed through the calls it was opened with.
class UniqueFd {
  public:
    UniqueFd() = default;
    UniqueFd(SysCalls& sys, int fd) : sys_(&sys), fd_(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : sys_(other.sys_), fd_(other.release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept;
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() { reset(); }

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void reset();

  private:
    SysCalls* sys_ = nullptr;
    int fd_ = -1;
};

// errno as a system_error that says what was done to what: "open /dev/ttyS2".
std::system_error SystemError(int error, const std::string& what);

}  // namespace tavelin
