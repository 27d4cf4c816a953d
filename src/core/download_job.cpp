/*
 * Runs a font download for a front end. It checks the font ID and cell size, asks for a font and
 * makes sure it covers the character set. It then renders, sends through a PrinterSession and
 * reports the finish. Render and Send come in DownloadParts so the job can run on other parts;
 * RealDownloadParts binds them to RenderFontImage and SendFontImage. RunClearCommand sends the
 * clear command through a session. Both hold a CommandGuard while they run.
 */
#include "download_job.h"

#include <fmt/format.h>

#include <string>

#include "clear_command.h"
#include "command_guard.h"
#include "printer_session.h"

namespace tavelin {

DownloadParts RealDownloadParts() {
    DownloadParts parts;
    parts.Render = [](const CharsetProfile& profile, int cellSize, const ChosenFont& font,
                      Gauge& gauge) { return RenderFontImage(profile, cellSize, font, gauge); };
    parts.Send = [](const PortChoice& port, std::span<std::uint8_t> image,
                    const FrameFields& fields, JobFrontEnd& ui) {
        // The session is given the whole stream length before any byte goes out.
        PrinterSession session(port, DownloadStreamLength(fields, std::int64_t(image.size())), &ui);
        session.ApplyBaudRate();
        TCom& com = session.Port();
        SendFontImage(com, image, fields, ui.ProgressGauge(),
                      [&com] { return com.PortKind == kUsbPortCode; });
        session.Finish();
    };
    return parts;
}

JobOutcome RunDownloadJob(JobFrontEnd& ui, int profileIndex, std::string_view sizeItem,
                          const PortChoice& port) {
    return RunDownloadJob(ui, profileIndex, sizeItem, port, RealDownloadParts());
}

JobOutcome RunDownloadJob(JobFrontEnd& ui, int profileIndex, std::string_view sizeItem,
                          const PortChoice& port, const DownloadParts& parts) {
    CommandGuard busy;
    const int fontId = ui.AskFontId();
    // The ID is asked for and checked before anything else; a value outside 1 to 8 throws.
    if (fontId < 1 || fontId > 8)
        throw std::invalid_argument(fmt::format("font ID {} is outside 1 to 8", fontId));
    const CharsetProfile& profile = ProfileByIndex(profileIndex);
    const int cellSize = CellSizeOf(sizeItem);
    // Only 16 and 24 pass; any other size throws before a font is chosen.
    if (cellSize != 16 && cellSize != 24)
        throw std::invalid_argument(
            fmt::format("the size \"{}\" is neither 16x16 nor 24x24", sizeItem));

    const std::optional<ChosenFont> font = ui.ChooseFont(profile, cellSize);
    // No font chosen means nothing is rendered or sent.
    if (!font) return JobOutcome::Cancelled;
    if (!AcceptsCharset(profile, font->charset)) {
        ui.ShowError(FormatMismatch(profile, font->face));
        return JobOutcome::FontRefused;
    }

    ui.SetStatus(std::string(kStatusRendering));
    ui.RepaintNow();
    // Held here so that every way out, an exception included, frees it.
    RenderResult rendered = parts.Render(profile, cellSize, *font, ui.ProgressGauge());
    // Missing glyphs are reported, but the download goes on.
    if (rendered.missingGlyphs > 0) ui.NoteMissingGlyphs(rendered.missingGlyphs);

    ui.SetStatus(std::string(kStatusSending));
    ui.RepaintNow();
    // The bytes are passed mutable because the sender may XOR blocks in place.
    parts.Send(port, rendered.image.MutableBytes(),
               FrameFields{profile.Letter, fontId, cellSize, rendered.DoubleByteLength}, ui);
    // Release is reached only after a successful Send; if Send throws, the image is freed with
    // rendered instead.
    rendered.image.Release();

    ui.SetStatus(std::string(kStatusDone));
    ui.ShowFinish();
    return JobOutcome::Finished;
}

void RunClearCommand(const PortChoice& port, JobFrontEnd* pump) {
    CommandGuard busy;
    // No rate is set: a serial line runs at the rate its opening gave it.
    PrinterSession session(port, kClearCommandLength, pump);
    SendClearCommand(session.Port());
    session.Finish();
}

}  // namespace tavelin
