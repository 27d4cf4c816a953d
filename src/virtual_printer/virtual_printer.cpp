/*
 * Serves label-printer jobs that arrive over TCP listeners and, optionally, a pseudo-terminal.
 * Open binds the listeners and sets up the pty. Run then gives the pty and each accepted
 * connection a Sender with its own thread running Serve, which feeds what it reads into its own
 * PrinterInput. Finished jobs go through OnJob, which updates the shared FontStore and calls the
 * report handler under reportMutex_. Stop writes to a pipe that Run and every Serve poll, and Reap
 * joins threads whose Serve has finished.
 */
#include "virtual_printer/virtual_printer.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <fmt/format.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <system_error>

#include "port/device.h"
#include "port/host_port.h"

namespace tavelin {

namespace {

// Bytes read per call in Serve; PrinterInput accepts pieces of any size.
constexpr std::size_t kReadSize = 64 * 1024;
// Run's poll timeout, so finished senders are joined at least this often even when no connection
// arrives.
constexpr int kReapMs = 500;

std::system_error SystemError(int error, const std::string& what) {
    return std::system_error(error, std::generic_category(), what);
}

std::string AddressText(const sockaddr* addr, socklen_t len) {
    char host[NI_MAXHOST], port[NI_MAXSERV];
    // The numeric flags keep this from doing a name lookup. "?" stands for an address that cannot
    // be turned into text.
    if (::getnameinfo(addr, len, host, sizeof host, port, sizeof port,
                      NI_NUMERICHOST | NI_NUMERICSERV) != 0)
        return "?";
    return HostPortText({host, port});
}

// A listening socket on the address; its bound address goes to `bound`.
int Listen(const std::string& text, std::string& bound) {
    HostPort hp;
    try {
        hp = ParseHostPort(text, 0, "127.0.0.1:9100");
    } catch (const TargetError& e) {
        throw TargetError("--listen " + text + " " + e.what());
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE;
    addrinfo* found = nullptr;
    if (const int rc = ::getaddrinfo(hp.host.c_str(), hp.port.c_str(), &hints, &found); rc != 0)
        throw TargetError(
            fmt::format("--listen {}: cannot find {} ({})", text, hp.host, ::gai_strerror(rc)));
    std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> list(found, ::freeaddrinfo);
    int error = EADDRNOTAVAIL;
    // Each address found is tried in turn and the first that binds and listens is used. If none
    // does, the errno of the last failure is thrown.
    for (const auto* ai = found; ai; ai = ai->ai_next) {
        const int fd = ::socket(ai->ai_family, SOCK_STREAM | SOCK_CLOEXEC, ai->ai_protocol);
        if (fd < 0) {
            error = errno;
            continue;
        }
        const int on = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        if (::bind(fd, ai->ai_addr, ai->ai_addrlen) != 0 || ::listen(fd, 16) != 0) {
            error = errno;
            ::close(fd);
            continue;
        }
        sockaddr_storage addr{};
        socklen_t len = sizeof addr;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
        // The address is read back from the socket, so a port the system chose shows as its real
        // number.
        bound = AddressText(reinterpret_cast<sockaddr*>(&addr), len);
        return fd;
    }
    throw SystemError(error, fmt::format("cannot listen on {}", HostPortText(hp)));
}

}  // namespace

struct VirtualPrinter::Sender {
    int fd;
    bool pty;
    std::string peer;
    // Set by the sender's thread as Serve's last step and read by Reap on Run's thread, hence
    // atomic.
    std::atomic<bool> done{false};
    std::thread thread;
};

VirtualPrinter::VirtualPrinter(VirtualPrinterOptions options, JobReport onJob, Notice onNotice)
    : options_(std::move(options)),
      onJob_(std::move(onJob)),
      onNotice_(std::move(onNotice)),
      store_(options_.stateFolder) {
    if (::pipe2(stopPipe_, O_CLOEXEC) != 0) throw SystemError(errno, "cannot make a pipe");
}

VirtualPrinter::~VirtualPrinter() {
    // Stop comes first so every Serve leaves its loop and the joins in Reap can return.
    Stop();
    Reap(true);
    for (int fd : listeners_) ::close(fd);
    if (ptySlave_ >= 0) ::close(ptySlave_);
    if (!options_.ptyLink.empty()) {
        // Only our own link goes; anything else put there since stays.
        std::error_code ec;
        if (std::filesystem::read_symlink(options_.ptyLink, ec) == ptyPath_)
            std::filesystem::remove(options_.ptyLink, ec);
    }
    ::close(stopPipe_[0]);
    ::close(stopPipe_[1]);
}

void VirtualPrinter::Open() {
    for (const auto& text : options_.listen) {
        std::string bound;
        listeners_.push_back(Listen(text, bound));
        addresses_.push_back(bound);
    }
    if (!options_.pty) return;
    ptyMaster_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (ptyMaster_ < 0 || ::grantpt(ptyMaster_) != 0 || ::unlockpt(ptyMaster_) != 0)
        throw SystemError(errno, "cannot open a pseudo-terminal");
    std::array<char, 128> name{};
    if (::ptsname_r(ptyMaster_, name.data(), name.size()) != 0)
        throw SystemError(errno, "cannot name the pseudo-terminal");
    ptyPath_ = name.data();
    // Held open, so the line stays up between senders; raw, so every byte arrives as sent.
    ptySlave_ = ::open(ptyPath_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios raw{};
    if (ptySlave_ < 0 || ::tcgetattr(ptySlave_, &raw) != 0)
        throw SystemError(errno, "cannot open " + ptyPath_);
    ::cfmakeraw(&raw);
    if (::tcsetattr(ptySlave_, TCSANOW, &raw) != 0)
        throw SystemError(errno, "cannot make " + ptyPath_ + " raw");
    if (!options_.ptyLink.empty()) {
        const std::filesystem::path link = options_.ptyLink;
        std::error_code ec;
        const auto status = std::filesystem::symlink_status(link, ec);
        // A file that is not a link is refused and left alone; an old link is replaced.
        if (std::filesystem::exists(status) && !std::filesystem::is_symlink(status))
            throw SystemError(EEXIST, fmt::format("cannot link {} to the pseudo-terminal: it "
                                                  "exists and is not a link; give another name",
                                                  link.string()));
        std::filesystem::remove(link, ec);
        std::filesystem::create_symlink(ptyPath_, link, ec);
        if (ec)
            throw SystemError(ec.value(),
                              fmt::format("cannot link {} to {}", link.string(), ptyPath_));
    }
}

void VirtualPrinter::Stop() {
    const char b = 1;
    [[maybe_unused]] auto n = ::write(stopPipe_[1], &b, 1);  // stays readable for every poller
}

void VirtualPrinter::Run() {
    if (ptyMaster_ >= 0) {
        // The Sender lives behind a unique_ptr, so the reference handed to its thread stays valid
        // as senders_ grows.
        auto& s = *senders_.emplace_back(std::make_unique<Sender>(ptyMaster_, true, ptyPath_));
        ptyMaster_ = -1;  // the sender closes it
        // The thread starts only after fd, pty and peer are set, and Serve never touches s.thread.
        s.thread = std::thread([this, &s] { Serve(s); });
    }
    std::vector<pollfd> polls;
    for (int fd : listeners_) polls.push_back({fd, POLLIN, 0});
    polls.push_back({stopPipe_[0], POLLIN, 0});
    for (;;) {
        const int n = ::poll(polls.data(), polls.size(), kReapMs);
        if (n < 0 && errno != EINTR) break;
        // The stop pipe is the last entry, and anything on it, readiness or error, ends the loop.
        if (polls.back().revents) break;
        for (std::size_t i = 0; n > 0 && i + 1 < polls.size(); ++i)
            if (polls[i].revents & POLLIN) Accept(polls[i].fd);
        Reap(false);
    }
    // Waits for every sender to finish before Run returns.
    Reap(true);
}

void VirtualPrinter::Accept(int listener) {
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    const int fd = ::accept4(listener, reinterpret_cast<sockaddr*>(&addr), &len, SOCK_CLOEXEC);
    if (fd < 0) return;  // the peer gave up already, or no descriptor is left: it may retry
    const auto peer = AddressText(reinterpret_cast<sockaddr*>(&addr), len);
    // Finished senders are joined first so they do not count against maxSenders.
    Reap(false);
    if (senders_.size() >= std::size_t(options_.maxSenders)) {
        ::close(fd);
        onNotice_(
            fmt::format("refused {}: {} senders are connected already", peer, options_.maxSenders));
        return;
    }
    auto& s = *senders_.emplace_back(std::make_unique<Sender>(fd, false, peer));
    s.thread = std::thread([this, &s] { Serve(s); });
}

void VirtualPrinter::Reap(bool all) {
    for (auto it = senders_.begin(); it != senders_.end();) {
        // Reap(false) joins only threads whose Serve has set done. Since done is set as Serve's
        // last step, such a join returns promptly.
        if (all || (*it)->done) {
            (*it)->thread.join();
            it = senders_.erase(it);
        } else {
            ++it;
        }
    }
}

void VirtualPrinter::OnJob(const std::string& peer, PrinterJob&& job) {
    ServedJob served{peer, std::move(job), {}};
    // Only a job that checked out changes the store. A store error, such as a file that cannot be
    // written, goes out with the job rather than escaping the sender's thread.
    try {
        if (served.job.ok && served.job.kind == PrinterJobKind::Download) store_.Keep(served.job);
        if (served.job.ok && served.job.kind == PrinterJobKind::Clear) store_.Clear();
    } catch (const std::exception& e) {
        served.stateError = e.what();
    }
    // Every sender's thread calls the handler, and this lock keeps those calls one at a time.
    std::lock_guard lock(reportMutex_);
    onJob_(served);
}

void VirtualPrinter::Serve(Sender& s) {
    PrinterInput input([this, &s](PrinterJob&& job) { OnJob(s.peer, std::move(job)); });
    std::vector<std::uint8_t> buffer(kReadSize);
    pollfd polls[2] = {{s.fd, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
    const int quiet = static_cast<int>(options_.quiet.count());
    for (;;) {
        // A line without a job waits for the next one; a connection without one is let go.
        const int n = ::poll(polls, 2, s.pty && !input.Busy() ? -1 : quiet);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 || polls[1].revents) break;
        // A quiet line ends any job under way. A connection is then closed, even one that never
        // sent anything.
        if (n == 0) {
            input.EndOfInput();
            if (s.pty) continue;
            break;
        }
        const auto got = ::read(s.fd, buffer.data(), buffer.size());
        // An interrupted or not-ready read is simply tried again.
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (got <= 0) break;  // the sender closed, or vanished
        input.Feed(std::span(buffer).first(std::size_t(got)));
        // A connection that passed the limit is closed, while a pty stays open with its input
        // refusing bytes.
        if (input.Refused() && !s.pty) break;
    }
    // Reports any job cut short by a stop, a closed sender or a refusal.
    input.EndOfInput();
    ::close(s.fd);
    // Set only after the descriptor is closed, so once Reap sees it, all that remains is the
    // thread's exit.
    s.done = true;
}

}  // namespace tavelin
