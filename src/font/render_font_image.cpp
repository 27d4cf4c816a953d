/*
 * Renders a profile's whole font image on several threads into one preallocated buffer. MakePlan
 * turns the profile into runs (one per pass, plus the single-byte pass) and into units (one lead,
 * or one single code), each with a precomputed byte offset and glyph ordinal, so any worker can
 * draw any unit on its own. Workers take units in order from an atomic counter and mark each one
 * done. The calling thread waits on those marks and steps the gauge in image order, restarting it
 * at each run just as the sequential operations would. The first exception from a worker stops the
 * others and is rethrown after every thread has joined.
 */
#include "font/render_font_image.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "font/Unit2.h"
#include "font/font_error.h"
#include "font/font_source.h"
#include "font/glyph_operations.h"
#include "profiles/glyph_order.h"
#include "profiles/image_layout.h"

namespace tavelin {

namespace {

// One operation of the profile, as the sequential order runs it.
struct Run {
    bool doubleByte;
    GlyphLoop loop;
    SingleByteLoop singleLoop;
    int trailFirst, trailLast;
    int width, height;
    std::uint8_t charset;
    bool showGauge;
    // gaugeMax holds the lead count of a pass, or the single-byte glyph count: what the sequential
    // operations hand to the gauge helpers.
    int gaugeMax;
};

// A slice of the image one thread draws at a time: a lead's glyphs, or one single-byte glyph.
// It is also one step of the gauge.
struct Unit {
    int run;
    int code;  // the lead, or the single-byte code
    // offset is where the unit's first glyph starts in the image buffer.
    std::size_t offset;
    int firstGlyph;  // the ordinal of its first glyph in the image
};

struct Plan {
    std::vector<Run> runs;
    std::vector<Unit> units;
};

Plan MakePlan(const CharsetProfile& profile, const ImageLayout& layout, std::uint8_t charset) {
    Plan plan;
    const int n = layout.CellSize;
    int glyph = 0;
    // Profile passes and layout passes are paired by index.
    for (std::size_t i = 0; i < layout.Passes().size(); ++i) {
        const GlyphPass& pass = profile.Passes()[i];
        const PassLayout& at = layout.Passes()[i];
        int run = static_cast<int>(plan.runs.size());
        // The gauge is shown only for a Big5 pass, as in DoubleByteRun.
        plan.runs.push_back({true, pass.Loop, SingleByteLoop::AddAsciiGlyphs, pass.TrailFirst,
                             pass.TrailLast, layout.FullWidth, n, charset,
                             pass.Loop == GlyphLoop::AddBig5Glyphs, at.Leads});
        // Each lead is one unit, starting at Offset + k*LeadBytes. For example, with LeadBytes
        // 4608 the unit for k=2 starts 9216 bytes past the pass offset, and the glyph ordinal then
        // moves on by TrailsPerLead.
        for (int k = 0; k < at.Leads; ++k) {
            plan.units.push_back({run, pass.LeadFirst + k,
                                  static_cast<std::size_t>(at.Offset + k * at.LeadBytes), glyph});
            glyph += at.TrailsPerLead;
        }
    }
    auto loop = profile.SingleBytePass;
    int run = static_cast<int>(plan.runs.size());
    // The single-byte pass uses DEFAULT_CHARSET and half-width cells, and always shows its gauge.
    plan.runs.push_back({false, GlyphLoop::AddDoubleByteGlyphs, loop, 0, 0, layout.HalfWidth, n,
                         DEFAULT_CHARSET, true, layout.SingleByteGlyphs});
    // Single-byte glyphs start right after the double-byte part. Each drawn code takes
    // HalfGlyphBytes, so codes the loop skips leave no gap.
    auto offset = static_cast<std::size_t>(layout.DoubleByteLength);
    for (int code = 0; code <= LastSingleByteCode(loop); ++code) {
        if (!LoopDrawsCode(loop, code)) continue;
        plan.units.push_back({run, code, offset, glyph++});
        offset += static_cast<std::size_t>(layout.HalfGlyphBytes);
    }
    return plan;
}

class Renderer {
  public:
    // The renderer keeps references to the plan, font and file, so all three must outlive it.
    // done_ starts with one zero flag per unit.
    Renderer(const Plan& plan, const ChosenFont& font, const FontFile& file, int cellSize,
             std::uint8_t* image, GlyphDrawn* notes)
        : plan_(plan),
          font_(font),
          file_(file),
          cellSize_(cellSize),
          image_(image),
          notes_(notes),
          done_(plan.units.size(), 0) {}

    int Missing() const { return missing_.load(); }

    // fetch_add hands each unit index to exactly one worker, so every unit is drawn once.
    void Work() {
        try {
            GlyphCell cell;
            int current = -1;
            for (;;) {
                // stop_ is set by a failing worker or by the caller. Each worker checks it before
                // claiming another unit.
                if (stop_.load()) return;
                std::size_t u = next_.fetch_add(1);
                if (u >= plan_.units.size()) return;
                const Unit& unit = plan_.units[u];
                const Run& run = plan_.runs[static_cast<std::size_t>(unit.run)];
                // The cell is resized and its font selected again only when a unit belongs to a
                // different run than the last one. Units of the same run reuse the cell.
                if (unit.run != current) {
                    SetGlyphCellSize(cell, run.width, run.height);
                    cell.faceName = font_.face;
                    cell.style = font_.style;
                    cell.color = font_.color;
                    // The font comes from the FontFile that was located before any thread started.
                    SelectCellFontFrom(cell, cellSize_, run.charset, file_);
                    current = unit.run;
                }
                missing_ += DrawUnit(cell, run, unit);
                {
                    std::lock_guard lock(mutex_);
                    done_[u] = 1;
                }
                // Only the calling thread waits on changed_, so one notification is enough.
                changed_.notify_one();
            }
        } catch (...) {
            {
                std::lock_guard lock(mutex_);
                // Only the first exception is kept. stop_ is set under the same lock, so Report
                // sees the error as soon as it wakes.
                if (!error_) error_ = std::current_exception();
                stop_ = true;
            }
            changed_.notify_one();
        }
    }

    // On the calling thread: steps the gauge as the units finish, in image order.
    void Report(Gauge& gauge) {
        // Units can finish out of order, and the gauge moves only over the unbroken run of
        // finished units at the front. For example, with units 0, 1 and 3 done, it steps twice and
        // then waits for unit 2.
        std::size_t reported = 0;
        int current = -1;
        while (reported < plan_.units.size()) {
            std::size_t ready = reported;
            {
                std::unique_lock lock(mutex_);
                // Waits until the next unreported unit is done or a worker has failed. On failure
                // it returns, and the caller rethrows after the join.
                changed_.wait(lock, [&] { return error_ || done_[reported]; });
                if (error_) return;
                while (ready < done_.size() && done_[ready]) ++ready;
            }
            for (; reported < ready; ++reported) {
                int run = plan_.units[reported].run;
                // A new run restarts the gauge the way the sequential operation for that run
                // starts it.
                if (run != current) {
                    const Run& r = plan_.runs[static_cast<std::size_t>(run)];
                    if (r.doubleByte)
                        BeginDoubleByteGauge(gauge, r.gaugeMax, r.showGauge);
                    else
                        BeginSingleByteGauge(gauge, r.gaugeMax);
                    current = run;
                }
                gauge.AddProgress(1);
            }
        }
    }

    // Called when the gauge throws, so the workers quit before they are joined.
    void Stop() { stop_ = true; }
    void RethrowError() {
        if (error_) std::rethrow_exception(error_);
    }

  private:
    // Draws a unit's glyphs back to back from its offset, each taking width*height/8 bytes (a
    // 24x24 cell gives 72 bytes a glyph). Returns how many glyphs were missing.
    int DrawUnit(GlyphCell& cell, const Run& run, const Unit& unit) {
        int missing = 0;
        std::uint8_t* out = image_ + unit.offset;
        auto glyphBytes = static_cast<std::size_t>(run.width * run.height / 8);
        int glyph = unit.firstGlyph;
        auto draw = [&](const std::string& bytes) {
            TextResult result = DrawGlyphRows(cell, bytes, out);
            // Each note is stored at its glyph's image ordinal, so the notes line up with the
            // image.
            if (notes_) Note(notes_[glyph], result, cell, out, glyphBytes);
            ++glyph;
            out += glyphBytes;
            if (IsMissing(result)) ++missing;
        };
        // A single-byte unit is exactly one glyph.
        if (!run.doubleByte) {
            draw(SingleByteString(unit.code));
            return missing;
        }
        // Trails that the loop skips take neither bytes nor an ordinal.
        for (int trail = run.trailFirst; trail <= run.trailLast; ++trail)
            if (LoopDrawsTrail(run.loop, trail)) draw(DoubleByteString(unit.code, trail));
        return missing;
    }

    static void Note(GlyphDrawn& note, TextResult result, const GlyphCell& cell,
                     const std::uint8_t* rows, std::size_t bytes) {
        note.drawn = result == TextResult::Drawn;
        // lost is read only for a drawn glyph; otherwise it keeps its default.
        if (note.drawn) note.lost = cell.font->LastLoss();
        // inked scans every byte of the glyph's slot, so a glyph that was drawn but is blank reads
        // as drawn and not inked.
        note.inked = std::any_of(rows, rows + bytes, [](std::uint8_t b) { return b != 0; });
    }

    const Plan& plan_;
    const ChosenFont& font_;
    const FontFile& file_;
    int cellSize_;
    std::uint8_t* image_;
    GlyphDrawn* notes_;
    std::atomic<std::size_t> next_{0};
    std::atomic<bool> stop_{false};
    std::atomic<int> missing_{0};
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<char> done_;
    std::exception_ptr error_;
};

}  // namespace

RenderResult RenderFontImage(const CharsetProfile& profile, int cellSize, const ChosenFont& font,
                             Gauge& gauge, int threads, GlyphNotes notes) {
    const ImageLayout layout = ImageLayoutOf(profile, cellSize);  // refuses other cell sizes
    // The profile and the character set are checked before any file is touched.
    if (!AcceptsCharset(profile, font.charset)) throw FontError(FormatMismatch(profile, font.face));

    // Found and opened once here, so a bad font fails before any thread starts.
    FontFile file = LocateFont(font.face, font.style.bold, font.style.italic);
    auto source = LoadFontSource(file.path);  // held: every thread's face draws from this copy
    CellFont probe(CellLogFont(cellSize, font.face, font.style, font.charset), file);

    Plan plan = MakePlan(profile, layout, font.charset);
    RenderResult result;
    result.DoubleByteLength = static_cast<std::int32_t>(layout.DoubleByteLength);
    std::uint8_t* bytes = result.image.Grow(static_cast<std::size_t>(layout.ImageLength));

    // Zero or less means every core, and at least 1 if hardware_concurrency reports 0. The count
    // is then capped at 16 and at the number of units, so 32 cores with 10 units give 10 threads.
    if (threads <= 0) threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    threads = std::min<int>({threads, 16, static_cast<int>(plan.units.size())});

    // Notes are sized to every glyph so DrawUnit can index them by ordinal. An empty vector means
    // no notes are taken.
    if (notes == GlyphNotes::Keep) result.glyphs.resize(static_cast<std::size_t>(layout.Glyphs()));
    Renderer renderer(plan, font, file, cellSize, bytes,
                      result.glyphs.empty() ? nullptr : result.glyphs.data());
    std::vector<std::thread> workers;
    // If a thread fails to start or the gauge throws, the workers are stopped and all the started
    // ones joined before rethrowing, because they reference the renderer on this stack.
    try {
        for (int i = 0; i < threads; ++i) workers.emplace_back([&renderer] { renderer.Work(); });
        renderer.Report(gauge);
    } catch (...) {
        renderer.Stop();
        for (auto& w : workers) w.join();
        throw;
    }
    // Workers are joined before RethrowError, so none still writes into the image once the result
    // or the exception leaves.
    for (auto& w : workers) w.join();
    renderer.RethrowError();
    result.missingGlyphs = renderer.Missing();
    return result;
}

}  // namespace tavelin
