#pragma once
// Ctrl-C (SIGINT) and SIGTERM while a command runs. A command that talks to the printer closes
// the port at once (a CUPS job is cancelled), prints the count of bytes sent and exits with 128
// plus the signal's number; serve stops its virtual printer and exits cleanly. A second signal
// ends the program the usual way. The old handlers come back when this is destroyed.
namespace tavelin::cli {

class StopSignals {
  public:
    // Runs in the signal handler, so it may only do what a handler may: write to a pipe, store
    // to an atomic.
    using StopAction = void (*)();

    // `onStop`, when given, runs at the first signal as well (to wake a loop that waits).
    explicit StopSignals(StopAction onStop = nullptr);
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // The signal that asked to stop, 0 when none did. Safe from any thread.
    static int Received();
};

}  // namespace tavelin::cli
