#pragma once
// One command's printer port, opened from the user's choice. Every way it can fail ends in a
// PortError that names the port, says why and how far the bytes got.
#include <cstdint>
#include <functional>
#include <string>

#include "job/download_job.h"
#include "port/printer_port.h"
#include "stream/byte_sink.h"

namespace tavelin {

class PrinterSession {
  public:
    // Opens the port; throws PortError when it cannot be opened or set up.
    PrinterSession(const PortChoice& port, std::int64_t totalBytes, JobFrontEnd* ui);
    ~PrinterSession() = default;
    PrinterSession(const PrinterSession&) = delete;
    PrinterSession& operator=(const PrinterSession&) = delete;

    TCom& Port() { return com_; }
    // Writes through `write` into a sink that gives way to a stop request, then finishes; a stop
    // closes the port at once and throws SendStopped. `onProgress` runs whenever the port waits.
    void Send(const std::function<void(ByteSinkRef)>& write,
              const std::function<void()>& onProgress = {});
    // The chosen rate on a serial line (a serial: target's own rate wins); nothing elsewhere.
    void ApplyBaudRate();
    // Waits until the device has taken every byte, then closes it; throws PortError unless
    // the whole stream went out.
    void Finish();

  private:
    [[noreturn]] void Fail(std::int64_t reached, const std::string& fallbackReason);
    [[noreturn]] void Stopped();
    bool StopAsked() { return ui_ && ui_->StopRequested(); }

    PortChoice port_;
    std::int64_t total_;
    JobFrontEnd* ui_;
    std::function<void()> onProgress_;
    TCom com_;
};

// "990,623": byte counts as people read them.
std::string GroupedDigits(std::int64_t n);

}  // namespace tavelin
