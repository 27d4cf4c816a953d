/*
 * Wraps one command's port. The constructor passes the front end's pump, stop request and password
 * prompt into the port, then opens it. ApplyBaudRate sets the chosen rate on serial lines only.
 * Finish waits for the device, closes it and judges by the bytes the device took. Every failure
 * goes through Fail, which closes the port and throws a PortError saying where, why and how far.
 */
#include "job/printer_session.h"

#include <fmt/format.h>

#include <algorithm>

namespace tavelin {

// The comma goes before each digit that has a multiple of three digits after it: for 990623, the
// digit at index 3 has three more, giving "990,623"; 1234 gives "1,234".
std::string GroupedDigits(std::int64_t n) {
    const std::string digits = std::to_string(n < 0 ? -n : n);
    std::string grouped = n < 0 ? "-" : "";
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
        grouped += digits[i];
    }
    return grouped;
}

PrinterSession::PrinterSession(const PortChoice& port, std::int64_t totalBytes, JobFrontEnd* ui)
    : port_(port), total_(totalBytes) {
    if (ui) {
        com_.SetMessagePump([ui] { ui->PumpMessages(); });
        com_.SetStopRequest([ui] { return ui->StopRequested(); });
        com_.SetCredentialsPrompt(ui->Credentials());
    }
    bool opened = false;
    try {
        opened = com_.OpenTarget(port_.target, TCom::kDefaultTimeoutFactor);
    } catch (const PortStateError& e) {
        // A serial line that refused its settings while opening.
        Fail(0, e.what());
    }
    // A PortStateError has already thrown through Fail, so this covers only an open that returned
    // false.
    if (!opened) Fail(0, "could not be opened");
}

void PrinterSession::ApplyBaudRate() {
    if (!com_.IsSerial()) return;
    try {
        com_.SetBaudRate(port_.baud);
    } catch (const PortStateError& e) {
        Fail(0, e.what());
    }
}

void PrinterSession::Finish() {
    // Writes that gave up may still have gone out since: what the device took is the verdict.
    const bool drained = com_.Finish();
    const auto reached = std::int64_t(com_.BytesWritten());
    com_.ClosePort();  // a close that leaves bytes behind records that too
    // All three must hold: a drained port whose count is 900 of 1,000 still fails.
    if (drained && !com_.FirstFailure() && reached == total_) return;
    Fail(reached, "stopped taking bytes");
}

void PrinterSession::Fail(std::int64_t reached, const std::string& fallbackReason) {
    const auto& failure = com_.FirstFailure();
    std::string what = failure ? failure->Describe() : fallbackReason;
    // The port name is added in front only when the reason does not already contain it.
    if (what.find(port_.target) == std::string::npos) what = port_.target + ": " + what;
    // A recorded failure offset beats the caller's count when it is positive.
    if (failure && failure->offset > 0) reached = std::int64_t(failure->offset);
    com_.ClosePort();
    std::string howFar;
    // Zero, everything handed over, or partway: each gets its own advice.
    if (reached == 0)
        howFar = fmt::format("Nothing was sent (0 of {} bytes).", GroupedDigits(total_));
    else if (reached >= total_)  // the system took them all, the printer did not
        howFar = fmt::format(
            "{} of {} bytes were handed to the port, but the printer did not take them all: "
            "send it again once the printer is ready.",
            GroupedDigits(total_), GroupedDigits(total_));
    else
        howFar = fmt::format(
            "{} of {} bytes went out; the printer cannot use a broken download: send it again "
            "once the port is fixed.",
            GroupedDigits(reached), GroupedDigits(total_));
    throw PortError(fmt::format("{}\n{}", what, howFar), reached, total_);
}

}  // namespace tavelin
