#pragma once
// Ctrl-C (SIGINT) and SIGTERM while a command talks to the printer: the port is closed at once
// (a CUPS job is cancelled), the count of bytes sent is printed, and the exit code is 128 plus
// the signal's number. A second signal ends the program the usual way.
namespace tavelin::cli {

class StopSignals {
  public:
    StopSignals();
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // The signal that asked to stop, 0 when none did. Safe from any thread.
    static int Received();
};

}  // namespace tavelin::cli
