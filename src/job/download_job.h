#pragma once
// The download job and the clear command, with no widgets: each front end answers the job's
// questions and shows what it reports through these small interfaces.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "font/chosen_font.h"
#include "font/render_font_image.h"
#include "port/credentials.h"
#include "profiles/charset_profiles.h"
#include "profiles/font_image.h"
#include "profiles/gauge.h"
#include "stream/download_framing.h"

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
    // Called at least every 20 ms while bytes wait to go out, so a window stays alive; may do
    // nothing.
    virtual void PumpMessages() {}
    // Asked after every pump, from the sending threads too: true stops the sending at once
    // (the port closes, a CUPS job is canceled) and the command fails as stopped.
    virtual bool StopRequested() { return false; }
    // Asked when a print server wants a password, from the sending threads too; null when
    // nobody can answer, and then such a port fails at once.
    virtual CredentialsPrompt* Credentials() { return nullptr; }
    // Codes of the character set the font has no glyph for; they go out blank.
    virtual void NoteMissingGlyphs(int /*count*/) {}
};

// The status texts, in the order the job shows them.
inline constexpr std::string_view kStatusRendering = "Initial system Please wait......";
inline constexpr std::string_view kStatusSending = "Font Downloading......";
inline constexpr std::string_view kStatusDone = "   ";

enum class JobOutcome { Finished, Cancelled, FontRefused };

// A command that could not do its work: names the port, the reason and how far it got.
class PortError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
    PortError(const std::string& what, std::int64_t reached, std::int64_t total)
        : std::runtime_error(what), reached_(reached), total_(total) {}
    // Bytes of the stream the port took, and the stream's length; 0 when not known.
    std::int64_t BytesReached() const { return reached_; }
    std::int64_t TotalBytes() const { return total_; }

  private:
    std::int64_t reached_ = 0;
    std::int64_t total_ = 0;
};

// A command started while another one still talks to the printer (a window stays live while
// bytes go out, so a second click can arrive then).
class CommandBusyError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The two halves of a download the job strings together; tests put their own in.
struct DownloadParts {
    // Draws every glyph of the profile; throws FontError for a font that cannot be read.
    std::function<RenderResult(const CharsetProfile&, int cellSize, const ChosenFont&, Gauge&)>
        Render;
    // Opens the port, writes the whole stream, closes it; throws PortError unless every byte
    // went out. The image may be changed in place.
    std::function<void(const PortChoice&, std::span<std::uint8_t> image, const FrameFields&,
                       JobFrontEnd&)>
        Send;
};
// FreeType rendering and the printer port.
DownloadParts RealDownloadParts();

// Start pressed: font ID, font, check, render, send, "Finish". Throws PortError when the port
// could not be opened or bytes were lost, and FontError for a font that cannot be read.
JobOutcome RunDownloadJob(JobFrontEnd& ui, int profileIndex, int cellSize, const PortChoice& port);
JobOutcome RunDownloadJob(JobFrontEnd& ui, int profileIndex, int cellSize, const PortChoice& port,
                          const DownloadParts& parts);

// Clear pressed and answered Yes: "~MDEL*" CR "~X5" CR, byte by byte, at the port's opening
// rate. Throws PortError as the download does. `pump` may be null.
void RunClearCommand(const PortChoice& port, JobFrontEnd* pump = nullptr);

}  // namespace tavelin
