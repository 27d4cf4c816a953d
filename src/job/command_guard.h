#pragma once
// One printer command at a time: the window stays live while bytes go out, so a second click
// could otherwise start a command nested inside the first, writing to a port mid-transfer.
#include "job/download_job.h"

namespace tavelin {

class CommandGuard {
  public:
    CommandGuard() {
        if (running_)
            throw CommandBusyError(
                "Another download or clear is still sending to the printer; wait until it ends.");
        running_ = true;
    }
    ~CommandGuard() { running_ = false; }
    CommandGuard(const CommandGuard&) = delete;
    CommandGuard& operator=(const CommandGuard&) = delete;

  private:
    // Commands run on the one thread of the window or the command line.
    static inline bool running_ = false;
};

}  // namespace tavelin
