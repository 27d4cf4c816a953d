#pragma once
// The download job and the clear command, with no widgets: each front end answers the job's
// questions and shows what it reports through these small interfaces.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "charset_profiles.h"
#include "chosen_font.h"
#include "gauge.h"

namespace tavelin {

// Where the stream goes and at what rate a serial line runs.
struct PortChoice {
    // "LPT1", "LPT2", "COM1".."COM4", "USB", a device path, or a device URI
    // (serial:, parallel:, socket://, file:, cups:, ipp://).
    std::string target;
    int baud = 115200;  // applied to serial ports only
};

class JobFrontEnd {
public:
    virtual ~JobFrontEnd() = default;
    // The printer's font slot, 1 to 8. Closing the question without OK still answers.
    virtual int AskFontId() = 0;
    // A font limited to the cell size, fixed pitch, existing faces; nullopt when cancelled.
    virtual std::optional<ChosenFont> ChooseFont(const CharsetProfile& profile, int cellSize) = 0;
    // A modal "Error" box with the error icon and OK.
    virtual void ShowError(const std::string& text) = 0;
    // The status line: "Initial system Please wait......", "Font Downloading......", "   ".
    virtual void SetStatus(const std::string& text) = 0;
    // Paint the gauge and the window now; no event loop runs while glyphs are drawn.
    virtual void RepaintNow() = 0;
    virtual Gauge& ProgressGauge() = 0;
    // The plain "Finish" message; only when every byte went out.
    virtual void ShowFinish() = 0;
    // Called often while bytes wait to go out, so a window stays alive; may do nothing.
    virtual void PumpMessages() {}
};

enum class JobOutcome { Finished, Cancelled, FontRefused };

// A command that could not do its work: names the port, the reason and how far it got.
class PortError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Start pressed: font ID, font, check, render, send, "Finish". Throws PortError when the port
// could not be opened or bytes were lost, and FontError for a font that cannot be read.
JobOutcome RunDownloadJob(JobFrontEnd& ui, int profileIndex, std::string_view sizeItem,
                          const PortChoice& port);

// Clear pressed and answered Yes: "~MDEL*" CR "~X5" CR, byte by byte, at the port's opening
// rate. Throws PortError as the download does. `pump` may be null.
void RunClearCommand(const PortChoice& port, JobFrontEnd* pump = nullptr);

}  // namespace tavelin
