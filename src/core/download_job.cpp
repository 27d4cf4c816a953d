#include "download_job.h"

#include <fmt/format.h>

#include <string>

#include "command_guard.h"

namespace tavelin {

JobOutcome RunDownloadJob(JobFrontEnd& ui, int profileIndex, std::string_view sizeItem,
                          const PortChoice& port, const DownloadParts& parts) {
    CommandGuard busy;
    const int fontId = ui.AskFontId();
    if (fontId < 1 || fontId > 8)
        throw std::invalid_argument(fmt::format("font ID {} is outside 1 to 8", fontId));
    const CharsetProfile& profile = ProfileByIndex(profileIndex);
    const int cellSize = CellSizeOf(sizeItem);
    if (cellSize != 16 && cellSize != 24)
        throw std::invalid_argument(
            fmt::format("the size \"{}\" is neither 16x16 nor 24x24", sizeItem));

    const std::optional<ChosenFont> font = ui.ChooseFont(profile, cellSize);
    if (!font) return JobOutcome::Cancelled;
    if (!AcceptsCharset(profile, font->charset)) {
        ui.ShowError(FormatMismatch(profile, font->face));
        return JobOutcome::FontRefused;
    }

    ui.SetStatus(std::string(kStatusRendering));
    ui.RepaintNow();
    // Held here so that every way out, an exception included, frees it.
    RenderedImage rendered = parts.Render(profile, cellSize, *font, ui.ProgressGauge());
    if (rendered.MissingGlyphs > 0) ui.NoteMissingGlyphs(rendered.MissingGlyphs);

    ui.SetStatus(std::string(kStatusSending));
    ui.RepaintNow();
    parts.Send(port, rendered.Image.MutableBytes(),
               FrameFields{profile.Letter, fontId, cellSize, rendered.DoubleByteLength}, ui);
    rendered.Image.Release();

    ui.SetStatus(std::string(kStatusDone));
    ui.ShowFinish();
    return JobOutcome::Finished;
}

}  // namespace tavelin
