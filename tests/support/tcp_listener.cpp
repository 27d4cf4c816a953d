/*
 * Runs a loopback TCP server for tests. The constructor binds a port picked by the system and
 * starts an acceptor thread, which polls every 50 ms and starts one worker thread per accepted
 * connection. A worker reads until the peer closes, the ResetAfter limit is reached or the
 * listener stops, then appends its bytes to done_ in the order connections end. One mutex guards
 * stop_, released_, accepted_, done_ and workers_, and changed_ wakes both held workers and
 * Received callers.
 */
#include "tcp_listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace tavelin::testing {

TcpListener::TcpListener(Mode mode, std::size_t resetAfter) : mode_(mode), resetAfter_(resetAfter) {
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0) throw std::runtime_error("socket() failed");
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    // sin_port stays 0, so bind picks a free port, which getsockname reads back.
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The options go on the listening socket before listen, so accepted connections start with
    // them.
    if (mode_ == Mode::ResetAfter) {
        // Small segments and a small window: loopback's 64 KiB segments would let the sender
        // park megabytes in its socket buffers and never see the reset.
        int size = 4096, segment = 536;
        ::setsockopt(listenFd_, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
        ::setsockopt(listenFd_, IPPROTO_TCP, TCP_MAXSEG, &segment, sizeof segment);
    }
    socklen_t len = sizeof addr;
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), len) != 0 ||
        ::listen(listenFd_, 8) != 0 ||
        ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        ::close(listenFd_);
        throw std::runtime_error("cannot listen on loopback");
    }
    port_ = ntohs(addr.sin_port);
    acceptor_ = std::thread([this] { Serve(); });
}

TcpListener::~TcpListener() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
        // Setting released_ as well wakes any Hold workers, so they can finish before being
        // joined.
        released_ = true;
    }
    changed_.notify_all();
    // The acceptor is joined first, so workers_ stops growing before it is walked.
    acceptor_.join();
    for (auto& w : workers_) w.join();
    ::close(listenFd_);
}

void TcpListener::Serve() {
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (stop_) return;
        }
        pollfd p{listenFd_, POLLIN, 0};
        // The short poll timeout lets the loop notice stop_ within about 50 ms.
        if (::poll(&p, 1, 50) <= 0) continue;
        int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        std::lock_guard lock(mutex_);
        ++accepted_;
        // The thread is started under the lock and kept in workers_ so the destructor can join it.
        workers_.emplace_back([this, fd] { Handle(fd); });
    }
}

void TcpListener::Handle(int fd) {
    std::vector<std::uint8_t> got;
    std::uint8_t chunk[16384];
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (stop_) break;
        }
        std::size_t want = sizeof chunk;
        if (mode_ == Mode::ResetAfter) {
            // Reads stop exactly at resetAfter_. For example, with resetAfter 20000 the first recv
            // asks for up to 16384 bytes and the next for at most 3616.
            if (got.size() >= resetAfter_) break;
            want = std::min(want, resetAfter_ - got.size());
        }
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0) continue;
        ssize_t n = ::recv(fd, chunk, want, 0);
        // 0 means the peer closed and a negative value is an error. Either ends the connection.
        if (n <= 0) break;
        got.insert(got.end(), chunk, chunk + n);
    }
    if (mode_ == Mode::ResetAfter) {
        linger hard{1, 0};  // close with RST: the sender's next write fails
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    }
    if (mode_ == Mode::Hold) {
        std::unique_lock lock(mutex_);
        // In Hold mode the socket stays open until Release or the destructor sets released_.
        changed_.wait(lock, [this] { return released_; });
    }
    ::close(fd);
    {
        std::lock_guard lock(mutex_);
        // done_ is ordered by when connections end, not when they were accepted.
        done_.push_back(std::move(got));
    }
    changed_.notify_all();
}

std::optional<std::vector<std::uint8_t>> TcpListener::Received(std::size_t index,
                                                               std::chrono::milliseconds wait) {
    std::unique_lock lock(mutex_);
    // Returns nullopt if fewer than index + 1 connections ended within `wait`. Otherwise it
    // returns that entry's bytes.
    if (!changed_.wait_for(lock, wait, [&] { return done_.size() > index; })) return std::nullopt;
    return done_[index];
}

std::size_t TcpListener::Accepted() {
    std::lock_guard lock(mutex_);
    return accepted_;
}

// released_ is never cleared, so connections held after this also close as soon as they finish
// reading.
void TcpListener::Release() {
    {
        std::lock_guard lock(mutex_);
        released_ = true;
    }
    changed_.notify_all();
}

}  // namespace tavelin::testing
