#pragma once
// Runs tavelin-cli as a process of its own, for what only a whole process shows: signals,
// pipes, limits, and two programs at once.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace tavelin::testing {

struct ChildOptions {
    int out = -1;              // the child's stdout; -1 leaves the test's
    std::string errFile = {};  // where its stderr goes; empty leaves the test's
    rlim_t fileSizeLimit = RLIM_INFINITY;
};

class Child {
  public:
    Child(const std::vector<std::string>& args, const ChildOptions& options = {}) {
        pid_ = fork();
        if (pid_ != 0) return;
        if (options.out >= 0) dup2(options.out, STDOUT_FILENO);
        if (!options.errFile.empty()) {
            const int err = open(options.errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(err, STDERR_FILENO);
        }
        if (options.fileSizeLimit != RLIM_INFINITY) {
            const rlimit limit{options.fileSizeLimit, options.fileSizeLimit};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        std::vector<char*> argv{const_cast<char*>(TAVELIN_CLI)};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(TAVELIN_CLI, argv.data());
        _exit(127);
    }
    ~Child() {
        if (pid_ > 0 && !waited_) Wait();
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // The wait status.
    int Wait() {
        if (!waited_) {
            while (waitpid(pid_, &status_, 0) < 0 && errno == EINTR) {
            }
            waited_ = true;
        }
        return status_;
    }

  private:
    pid_t pid_ = -1;
    int status_ = 0;
    bool waited_ = false;
};

}  // namespace tavelin::testing
