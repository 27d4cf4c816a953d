/*
 * Tests RunDownloadJob, which asks the front end for a font ID and a font, checks the font's
 * charset against the profile, renders an image and sends it through the port, logging status and
 * repaint events in a fixed order. FakeParts stands in for rendering and sending with counters, a
 * pattern rendering and a MemorySink, so the framed stream can be decoded back and checked. The
 * tests cover a finished run, early ends before rendering, a charset accepted for Korean, a port
 * failure, a second job refused during a transfer, and slots or cell sizes the printer lacks.
 */
#include "job/download_job.h"

#include <gtest/gtest.h>

#include "memory_sink.h"
#include "scripted_front_end.h"
#include "stream/stream_decoder.h"

namespace tavelin {
namespace {

using testing::MemorySink;
using testing::ScriptedFrontEnd;

// Rendering and the port stand in for a font and a printer: an image of the right length,
// framed into memory.
struct FakeParts {
    // Counted so tests can prove a job that ended early rendered and sent nothing.
    int renders = 0, sends = 0;
    MemorySink printer;
    // Runs inside the send, before any byte is framed, so a test can act while a transfer is under
    // way; by default it does nothing.
    std::function<void()> duringSend = [] {};

    // Both lambdas capture this, so the FakeParts must outlive the job that uses them.
    DownloadParts Parts() {
        return {[this](const CharsetProfile& p, int cell, const ChosenFont&, Gauge&) {
                    ++renders;
                    return testing::PatternRendering(p, cell);
                },
                [this](const PortChoice&, std::span<std::uint8_t> image, const FrameFields& f,
                       JobFrontEnd& ui) {
                    ++sends;
                    duringSend();
                    // Frames the image into the memory printer and drives the front end's gauge,
                    // so tests can check both the bytes and the final progress.
                    SendFontImage(printer, image, f, ui.ProgressGauge(), {});
                }};
    }
};

// The fake send ignores the port, so this value only fills the argument.
const PortChoice kPort{"file:/dev/null", 115200};

TEST(DownloadJob, AsksRendersSendsAndFinishesInOrder) {
    ScriptedFrontEnd ui;
    ui.fontId = 5;
    FakeParts parts;
    auto outcome = RunDownloadJob(ui, 0, 16, kPort, parts.Parts());

    EXPECT_EQ(outcome, JobOutcome::Finished);
    EXPECT_EQ(ui.chooserCell, 16);
    // Profile 0 is asked for as Big5; each stage sets its status and then repaints, and an empty
    // status before Finish clears the line.
    const std::vector<std::string> want = {"ask font ID",
                                           "choose font for Big5",
                                           "status: Initial system Please wait......",
                                           "repaint",
                                           "status: Font Downloading......",
                                           "repaint",
                                           "status:    ",
                                           "Finish"};
    EXPECT_EQ(ui.events, want);
    // Decoding the captured bytes shows the chosen font ID 5 and the cell width 16 reached the
    // stream.
    auto d = DecodeDownloadStream(parts.printer.bytes);
    ASSERT_TRUE(d.Ok()) << d.Fault->What;
    EXPECT_EQ(d.FontId, 5);
    EXPECT_EQ(d.CellWidth, 16);
    EXPECT_EQ(d.Letter, 'C');
    // A gauge at its maximum means the send reported full progress.
    EXPECT_EQ(ui.gauge.Progress(), ui.gauge.MaxValue());
}

TEST(DownloadJob, EndsEarlyWithNothingRenderedOrSent) {
    struct Case {
        std::string name;
        int profile;
        std::optional<ChosenFont> font;
        JobOutcome outcome;
        std::vector<std::string> events;
    };
    // A cancelled dialog ends before any check; a Big5 font offered for profile 2, asked for as
    // Shift-JIS, is refused with an error naming the font.
    const Case cases[] = {
        {"font dialog cancelled",
         0,
         std::nullopt,
         JobOutcome::Cancelled,
         {"ask font ID", "choose font for Big5"}},
        {"Big5 font for Japanese",
         2,
         ChosenFont{"AR PL UMing TW", {}, CHINESEBIG5_CHARSET, 0},
         JobOutcome::FontRefused,
         {"ask font ID", "choose font for Shift-JIS",
          "error: The character set of the font [AR PL UMing TW] is not the Japanese shift-jis"}},
    };
    for (const auto& c : cases) {
        ScriptedFrontEnd ui;
        ui.font = c.font;
        FakeParts parts;
        EXPECT_EQ(RunDownloadJob(ui, c.profile, 24, kPort, parts.Parts()), c.outcome) << c.name;
        EXPECT_EQ(ui.events, c.events) << c.name;
        EXPECT_EQ(parts.renders, 0) << c.name;
        EXPECT_EQ(parts.sends, 0) << c.name;
    }
}

TEST(DownloadJob, JohabFontIsAcceptedForKorean) {
    ScriptedFrontEnd ui;
    // Profile 3 takes a Johab font and runs to the end.
    ui.font = ChosenFont{"UnBatang", {}, JOHAB_CHARSET, 0};
    FakeParts parts;
    EXPECT_EQ(RunDownloadJob(ui, 3, 16, kPort, parts.Parts()), JobOutcome::Finished);
}

TEST(DownloadJob, APortFailureEndsWithoutFinishAndKeepsTheStage) {
    ScriptedFrontEnd ui;
    FakeParts parts;
    auto dp = parts.Parts();
    // Replaces only the send, so rendering still runs before the failure.
    dp.Send = [](const PortChoice&, std::span<std::uint8_t>, const FrameFields&, JobFrontEnd&) {
        throw PortError("COM1: cable pulled after 10 of 990,623 bytes");
    };
    EXPECT_THROW(RunDownloadJob(ui, 0, 24, kPort, dp), PortError);
    // After the failure, the last events are the sending stage's status and repaint, left as they
    // were when the port failed.
    EXPECT_EQ(ui.events.back(), "repaint");
    EXPECT_EQ(ui.events[ui.events.size() - 2], "status: Font Downloading......");
    EXPECT_EQ(std::count(ui.events.begin(), ui.events.end(), "Finish"), 0);

    // A second job may start once the first has ended, however it ended.
    EXPECT_EQ(RunDownloadJob(ui, 0, 16, kPort, parts.Parts()), JobOutcome::Finished);
}

TEST(DownloadJob, ASecondCommandDuringATransferIsRefused) {
    ScriptedFrontEnd ui;
    FakeParts parts;
    bool refused = false;
    // Starts a second job with its own front end and parts while the first is still sending; it
    // counts as refused only if it threw CommandBusyError before logging any event or sending
    // anything.
    parts.duringSend = [&] {
        ScriptedFrontEnd second;
        FakeParts other;
        try {
            RunDownloadJob(second, 0, 16, kPort, other.Parts());
        } catch (const CommandBusyError&) {
            refused = other.sends == 0 && second.events.empty();
        }
    };
    EXPECT_EQ(RunDownloadJob(ui, 0, 16, kPort, parts.Parts()), JobOutcome::Finished);
    EXPECT_TRUE(refused);
}

// Nothing is drawn or sent for a slot or a cell the printer does not have.
TEST(DownloadJob, RefusesAFontIdOrCellSizeThePrinterLacks) {
    struct Case {
        int fontId, cell;
    };
    // Each pair holds a font ID or a cell size the printer lacks; invalid_argument must come
    // before rendering, so both counters stay at zero.
    for (const Case c : {Case{9, 24}, Case{0, 16}, Case{1, 20}, Case{1, 32}}) {
        ScriptedFrontEnd ui;
        ui.fontId = c.fontId;
        FakeParts parts;
        EXPECT_THROW(RunDownloadJob(ui, 0, c.cell, kPort, parts.Parts()), std::invalid_argument)
            << c.fontId << " " << c.cell;
        EXPECT_EQ(parts.renders + parts.sends, 0);
    }
}

}  // namespace
}  // namespace tavelin
