#include "job/download_job.h"

#include <fmt/format.h>

#include <string>

#include "job/command_guard.h"
#include "job/multi_target_send.h"
#include "job/printer_session.h"
#include "profiles/image_layout.h"
#include "stream/printer_commands.h"

namespace tavelin {

DownloadParts RealDownloadParts() {
    DownloadParts parts;
    parts.Render = [](const CharsetProfile& profile, int cellSize, const ChosenFont& font,
                      Gauge& gauge) { return RenderFontImage(profile, cellSize, font, gauge); };
    parts.Send = [](const PortChoice& port, std::span<std::uint8_t> image,
                    const FrameFields& fields, JobFrontEnd& ui) {
        PrinterSession session(port, DownloadStreamLength(fields, std::int64_t(image.size())), &ui);
        session.ApplyBaudRate();
        TCom& com = session.Port();
        Gauge& gauge = ui.ProgressGauge();
        // The gauge shows what the port took, never what was merely handed to it.
        const auto taken = [&com] { return std::int64_t(com.BytesWritten()); };
        const auto length = static_cast<std::int32_t>(image.size());
        session.Send(
            [&](ByteSinkRef sink) {
                SendFontImage(
                    sink, image, fields, gauge, [&com] { return com.PortKind == kUsbPortCode; },
                    taken);
            },
            [&] { gauge.SetProgress(GaugeStepsTaken(fields, length, taken())); });
        gauge.SetProgress(GaugeStepsTaken(fields, length, taken()));
    };
    parts.Measure = MeasureCoverage;
    parts.ServingFaces = ServingFacesLine;
    return parts;
}

JobOutcome RunDownloadJob(JobFrontEnd& ui, int profileIndex, int cellSize, const PortChoice& port) {
    return RunDownloadJob(ui, profileIndex, cellSize, port, RealDownloadParts());
}

namespace {

struct PreparedDownload {
    RenderResult rendered;
    FrameFields fields;
};

// Font ID, font, its check and the rendering: everything a download does before any port.
// nullopt when the job ends there, with the outcome in `ended`.
std::optional<PreparedDownload> PrepareDownload(JobFrontEnd& ui, int profileIndex, int cellSize,
                                                const DownloadParts& parts, JobOutcome& ended) {
    const CharsetProfile& profile = ProfileByIndex(profileIndex);
    CellLayoutOf(cellSize);  // refuses a cell the printer does not take, before any question
    const int fontId = ui.AskFontId();
    if (!IsFontId(fontId))
        throw std::invalid_argument(
            fmt::format("font ID {} is outside {} to {}", fontId, kFirstFontId, kLastFontId));

    const std::optional<ChosenFont> font = ui.ChooseFont(profile, cellSize);
    if (!font) {
        ended = JobOutcome::Cancelled;
        return std::nullopt;
    }
    if (!AcceptsCharset(profile, font->charset)) {
        // The refusal as it always read, then where to turn.
        std::string text = FormatMismatch(profile, font->face);
        if (parts.ServingFaces) text += fmt::format("\n{}", parts.ServingFaces(profile));
        ui.ShowError(text);
        ended = JobOutcome::FontRefused;
        return std::nullopt;
    }
    // Holes in the set are not sent without consent; the character map tells at once.
    if (parts.Measure) {
        const Coverage coverage = parts.Measure(profile, *font);
        if (coverage.NeedsConsent() && !ui.ConfirmMissing(profile, *font, coverage)) {
            ended = JobOutcome::Cancelled;
            return std::nullopt;
        }
    }

    ui.SetStatus(std::string(kStatusRendering));
    ui.RepaintNow();
    RenderResult rendered = parts.Render(profile, cellSize, *font, ui.ProgressGauge());
    if (rendered.missingGlyphs > 0) ui.NoteMissingGlyphs(rendered.missingGlyphs);
    const FrameFields fields{profile.Letter, fontId, cellSize, rendered.DoubleByteLength};
    return PreparedDownload{std::move(rendered), fields};
}

// The clear command on one port; the caller holds the command guard.
void ClearOnPort(const PortChoice& port, JobFrontEnd* pump) {
    // No rate is set: a serial line runs at the rate its opening gave it.
    PrinterSession session(port, kClearCommandLength, pump);
    session.Send([](ByteSinkRef sink) { SendClearCommand(sink); });
}

}  // namespace

JobOutcome RunDownloadJob(JobFrontEnd& ui, int profileIndex, int cellSize, const PortChoice& port,
                          const DownloadParts& parts) {
    CommandGuard busy;
    JobOutcome ended = JobOutcome::Finished;
    // Held here so that every way out, an exception included, frees it.
    auto prepared = PrepareDownload(ui, profileIndex, cellSize, parts, ended);
    if (!prepared) return ended;

    ui.SetStatus(std::string(kStatusSending));
    ui.RepaintNow();
    parts.Send(port, prepared->rendered.image.MutableBytes(), prepared->fields, ui);
    prepared->rendered.image.Release();

    ui.SetStatus(std::string(kStatusDone));
    ui.ShowFinish();
    return JobOutcome::Finished;
}

MultiTargetOutcome RunDownloadToTargets(JobFrontEnd& ui, int profileIndex, int cellSize,
                                        const std::vector<PortChoice>& targets,
                                        TargetObserver& observer) {
    return RunDownloadToTargets(ui, profileIndex, cellSize, targets, observer, RealDownloadParts());
}

MultiTargetOutcome RunDownloadToTargets(JobFrontEnd& ui, int profileIndex, int cellSize,
                                        const std::vector<PortChoice>& targets,
                                        TargetObserver& observer, const DownloadParts& parts) {
    CommandGuard busy;
    MultiTargetOutcome result;
    auto prepared = PrepareDownload(ui, profileIndex, cellSize, parts, result.outcome);
    if (!prepared) return result;

    ui.SetStatus(std::string(kStatusSending));
    ui.RepaintNow();
    const auto image = prepared->rendered.image.Bytes();
    const auto fields = prepared->fields;
    result.targets = SendToEveryTarget(
        targets, DownloadStreamLength(fields, std::int64_t(image.size())),
        [&](const PortChoice& port, JobFrontEnd& targetUi) {
            // A port may change the image as it frames it: each target frames its own copy.
            std::vector<std::uint8_t> own(image.begin(), image.end());
            parts.Send(port, own, fields, targetUi);
        },
        observer, [&ui] { ui.PumpMessages(); }, &ui);
    prepared->rendered.image.Release();

    ui.SetStatus(std::string(kStatusDone));
    if (result.AllSent()) ui.ShowFinish();
    return result;
}

void RunClearCommand(const PortChoice& port, JobFrontEnd* pump) {
    CommandGuard busy;
    ClearOnPort(port, pump);
}

std::vector<TargetResult> RunClearOnTargets(const std::vector<PortChoice>& targets,
                                            TargetObserver& observer, JobFrontEnd* pump) {
    CommandGuard busy;
    return SendToEveryTarget(
        targets, kClearCommandLength,
        [](const PortChoice& port, JobFrontEnd& targetUi) { ClearOnPort(port, &targetUi); },
        observer,
        [pump] {
            if (pump) pump->PumpMessages();
        },
        pump);
}

}  // namespace tavelin
