#include "cli/stop_signals.h"

#include <atomic>
#include <cerrno>
#include <csignal>

namespace tavelin::cli {

namespace {

volatile std::sig_atomic_t received = 0;
std::atomic<StopSignals::StopAction> stopAction{nullptr};
static_assert(std::atomic<StopSignals::StopAction>::is_always_lock_free);
struct sigaction previousInt {};
struct sigaction previousTerm {};

void OnStopSignal(int signal) {
    received = signal;
    if (const auto action = stopAction.load()) {
        const int saved = errno;  // the interrupted code may be about to read it
        action();
        errno = saved;
    }
}

}  // namespace

StopSignals::StopSignals(StopAction onStop) {
    received = 0;
    stopAction = onStop;
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    // Interrupted system calls go on; the port sees the request between writes and waits.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    sigaction(SIGINT, &action, &previousInt);
    sigaction(SIGTERM, &action, &previousTerm);
}

StopSignals::~StopSignals() {
    sigaction(SIGINT, &previousInt, nullptr);
    sigaction(SIGTERM, &previousTerm, nullptr);
    stopAction = nullptr;
}

int StopSignals::Received() {
    return received;
}

}  // namespace tavelin::cli
