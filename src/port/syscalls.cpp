/*
 * Forwards each system call of the Linux backends straight to the C library, so a test can replace
 * any of them in a class derived from SysCalls. RealSysCalls hands every caller one shared
 * instance of these forwarding calls. UniqueFd owns a descriptor and closes it through the same
 * SysCalls object it was opened with, so a test also sees the closes.
 */
#include "port/syscalls.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

namespace tavelin {

int SysCalls::Open(const char* path, int flags, mode_t mode) {
    return ::open(path, flags, mode);
}
int SysCalls::Close(int fd) {
    return ::close(fd);
}
ssize_t SysCalls::Write(int fd, const void* data, std::size_t size) {
    return ::write(fd, data, size);
}
ssize_t SysCalls::Send(int fd, const void* data, std::size_t size, int flags) {
    return ::send(fd, data, size, flags);
}
ssize_t SysCalls::Read(int fd, void* data, std::size_t size) {
    return ::read(fd, data, size);
}
int SysCalls::Poll(pollfd* fds, nfds_t count, int timeoutMs) {
    return ::poll(fds, count, timeoutMs);
}
int SysCalls::Ioctl(int fd, unsigned long request, void* arg) {
    return ::ioctl(fd, request, arg);
}
int SysCalls::TcGetAttr(int fd, termios* attr) {
    return ::tcgetattr(fd, attr);
}
int SysCalls::TcSetAttr(int fd, int when, const termios* attr) {
    return ::tcsetattr(fd, when, attr);
}
int SysCalls::TcDrain(int fd) {
    return ::tcdrain(fd);
}
int SysCalls::Fstat(int fd, struct stat* st) {
    return ::fstat(fd, st);
}
int SysCalls::Socket(int domain, int type, int protocol) {
    return ::socket(domain, type, protocol);
}
int SysCalls::Connect(int fd, const sockaddr* addr, socklen_t len) {
    return ::connect(fd, addr, len);
}
int SysCalls::Shutdown(int fd, int how) {
    return ::shutdown(fd, how);
}

int SysCalls::Flock(int fd, int operation) {
    return ::flock(fd, operation);
}

SysCalls& RealSysCalls() {
    // A function-local static is built on the first call, and every later call returns that same
    // object.
    static SysCalls real;
    return real;
}

// The self-check keeps reset from closing the very descriptor this object is about to take back.
UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
    if (this != &other) {
        reset();
        sys_ = other.sys_;
        // release leaves the other object at -1, so only this object will close the descriptor.
        fd_ = other.release();
    }
    return *this;
}

void UniqueFd::reset() {
    if (fd_ >= 0) {
        // The descriptor is gone whatever close says; EINTR must not lead to a second close.
        sys_->Close(fd_);
        fd_ = -1;
    }
}

std::system_error SystemError(int error, const std::string& what) {
    return std::system_error(error, std::generic_category(), what);
}

}  // namespace tavelin
