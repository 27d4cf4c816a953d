#pragma once
// tavelin-cli serve as its own process, as a user runs it: its stdout and stderr read line by
// line, with a time limit on every wait, so a fault fails a test instead of hanging it.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace tavelin::testing {

class ServeProcess {
  public:
    explicit ServeProcess(std::vector<std::string> args) {
        int out[2], err[2];
        if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe");
        args.insert(args.begin(), {TAVELIN_CLI, "serve"});
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(out[1], 1);
            ::dup2(err[1], 2);
            std::vector<char*> argv;
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        ::close(err[1]);
        out_.fd = out[0];
        err_.fd = err[0];
    }
    ~ServeProcess() {
        if (pid_ > 0 && !exited_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        ::close(out_.fd);
        ::close(err_.fd);
    }
    ServeProcess(const ServeProcess&) = delete;
    ServeProcess& operator=(const ServeProcess&) = delete;

    pid_t Pid() const { return pid_; }

    // The next line of stdout, or nullopt when none came in time.
    std::optional<std::string> OutLine(std::chrono::milliseconds wait = std::chrono::seconds(20)) {
        return NextLine(out_, wait);
    }
    // The first line of stderr that holds `needle`.
    std::optional<std::string> ErrLineWith(
        const std::string& needle, std::chrono::milliseconds wait = std::chrono::seconds(10)) {
        const auto end = std::chrono::steady_clock::now() + wait;
        for (;;) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                end - std::chrono::steady_clock::now());
            if (left.count() <= 0) return std::nullopt;
            auto line = NextLine(err_, left);
            if (!line) return std::nullopt;
            errText += *line + "\n";
            if (line->find(needle) != std::string::npos) return line;
        }
    }
    // SIGTERM; the exit status, or -1 when it did not exit in time.
    int Terminate(std::chrono::milliseconds wait = std::chrono::seconds(10)) {
        ::kill(pid_, SIGTERM);
        const auto end = std::chrono::steady_clock::now() + wait;
        while (std::chrono::steady_clock::now() < end) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                exited_ = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            ::usleep(20'000);
        }
        return -1;
    }

    std::string errText;  // stderr lines read so far

  private:
    struct Pipe {
        int fd = -1;
        std::string buffer;
    };
    static std::optional<std::string> NextLine(Pipe& p, std::chrono::milliseconds wait) {
        const auto end = std::chrono::steady_clock::now() + wait;
        for (;;) {
            if (auto nl = p.buffer.find('\n'); nl != std::string::npos) {
                auto line = p.buffer.substr(0, nl);
                p.buffer.erase(0, nl + 1);
                return line;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                end - std::chrono::steady_clock::now());
            if (left.count() <= 0) return std::nullopt;
            pollfd pf{p.fd, POLLIN, 0};
            if (::poll(&pf, 1, int(left.count())) <= 0) continue;
            char chunk[4096];
            const auto n = ::read(p.fd, chunk, sizeof chunk);
            if (n <= 0) return std::nullopt;
            p.buffer.append(chunk, std::size_t(n));
        }
    }

    pid_t pid_ = -1;
    bool exited_ = false;
    Pipe out_, err_;
};

}  // namespace tavelin::testing
