/*
 * Tests RunDownloadToTargets and RunClearOnTargets, which send one rendered font stream, or a
 * clear command, to several ports at once, report progress and the end of each target by its index
 * to a TargetObserver, and return a result per target. Printers gives each target name its own
 * MemorySink, looked up under a mutex because sends run at the same time, and hands each send to a
 * function the test sets. Meeting proves the sends overlap in time. A failing target must leave
 * the other targets' bytes and results intact, and Finish reaches the front end only when every
 * target got the stream.
 */
#include "job/multi_target_send.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>

#include "memory_sink.h"
#include "scripted_front_end.h"
#include "stream/printer_commands.h"
#include "stream/stream_decoder.h"

namespace tavelin {
namespace {

using namespace std::chrono_literals;
using testing::MemorySink;
using testing::ScriptedFrontEnd;

// Writes down what each target reported, and on which thread.
class RecordingObserver : public TargetObserver {
  public:
    // Keeps only the latest percent per target index; the mutex is needed because calls come from
    // the sending threads.
    void Progress(std::size_t index, int percent) override {
        std::lock_guard lock(mutex_);
        lastPercent[index] = percent;
    }
    void Ended(std::size_t index, const TargetResult& result) override {
        std::lock_guard lock(mutex_);
        // Each end is appended rather than stored, so a test can see that a target ended exactly
        // once and how.
        ended[index].push_back(result.Ok());
        // The thread is recorded to show reports come from somewhere other than the test's own
        // thread.
        threads[index] = std::this_thread::get_id();
    }
    std::map<std::size_t, int> lastPercent;
    std::map<std::size_t, std::vector<bool>> ended;
    std::map<std::size_t, std::thread::id> threads;

  private:
    std::mutex mutex_;
};

// A point every target's send must reach before any goes on: sends made one after another
// never all meet there.
class Meeting {
  public:
    explicit Meeting(std::size_t count) : count_(count) {}
    // Counts this arrival, wakes those already waiting, then waits until all have arrived. With a
    // count of 3, the first two wait and the third makes the condition true for all. After 10 s it
    // returns false, so sends run one after another report a missed meeting instead of hanging.
    bool Arrive() {
        std::unique_lock lock(mutex_);
        ++arrived_;
        changed_.notify_all();
        return changed_.wait_for(lock, 10s, [this] { return arrived_ >= count_; });
    }

  private:
    std::size_t count_, arrived_ = 0;
    std::mutex mutex_;
    std::condition_variable changed_;
};

// Rendering gives a fixed image; each target's bytes go to its own memory printer.
struct Printers {
    // Incremented by the render part; one job must render once, however many targets it has.
    int renders = 0;
    std::map<std::string, MemorySink> sinks;
    std::mutex mutex;
    // Set by each test before the run; receives the target's name and its own sink.
    std::function<void(const std::string&, MemorySink&, std::span<std::uint8_t>, const FrameFields&,
                       JobFrontEnd&)>
        send;

    DownloadParts Parts() {
        return {[this](const CharsetProfile& p, int cell, const ChosenFont&, Gauge&) {
                    ++renders;
                    return testing::PatternRendering(p, cell);
                },
                [this](const PortChoice& port, std::span<std::uint8_t> image, const FrameFields& f,
                       JobFrontEnd& ui) {
                    // operator[] may insert, so the lookup is locked; the pointer stays valid
                    // after unlocking because std::map never moves elements on insertion.
                    MemorySink* sink;
                    {
                        std::lock_guard lock(mutex);
                        sink = &sinks[port.target];
                    }
                    send(port.target, *sink, image, f, ui);
                }};
    }
};

// Every target gets the same speed, 9600.
std::vector<PortChoice> Targets(std::initializer_list<const char*> names) {
    std::vector<PortChoice> targets;
    for (const char* n : names) targets.push_back({n, 9600});
    return targets;
}

TEST(MultiTargetSend, RendersOnceAndSendsTheSameStreamToEveryTargetAtOnce) {
    ScriptedFrontEnd ui;
    RecordingObserver observer;
    Printers printers;
    Meeting meeting(3);
    std::mutex usbMutex;
    std::condition_variable usbChanged;
    bool usbDone = false;
    std::map<std::string, bool> met;
    printers.send = [&](const std::string& target, MemorySink& sink, std::span<std::uint8_t> image,
                        const FrameFields& f, JobFrontEnd& targetUi) {
        // All three sends must reach the meeting; each one's answer is kept to check that every
        // target met the others.
        const bool all = meeting.Arrive();
        {
            std::lock_guard lock(printers.mutex);
            met[target] = all;
        }
        const bool usb = target == "USB";
        if (!usb) {
            // The others start once the USB port has framed its blocks in place: they must not
            // see its XORed bytes.
            std::unique_lock lock(usbMutex);
            // Bounded at 10 s so a broken ordering fails the test instead of hanging it.
            usbChanged.wait_for(lock, 10s, [&] { return usbDone; });
        }
        SendFontImage(sink, image, f, targetUi.ProgressGauge(), [usb] { return usb; });
        // Only after the USB send has finished are the waiting targets released.
        if (usb) {
            std::lock_guard lock(usbMutex);
            usbDone = true;
            usbChanged.notify_all();
        }
    };

    auto sent = RunDownloadToTargets(ui, 0, 16, Targets({"USB", "COM1", "file:/x"}), observer,
                                     printers.Parts());

    // One rendering for three targets.
    EXPECT_EQ(printers.renders, 1);
    ASSERT_TRUE(sent.AllSent());
    ASSERT_EQ(sent.targets.size(), 3u);
    // The USB target's bytes are the reference: equal bytes elsewhere show its in-place framing
    // did not leak into the other targets' copies.
    const auto& first = printers.sinks["USB"].bytes;
    auto d = DecodeDownloadStream(first);
    ASSERT_TRUE(d.Ok()) << d.Fault->What;
    for (std::size_t i = 0; i < 3; ++i) {
        const auto& r = sent.targets[i];
        SCOPED_TRACE(r.target);
        EXPECT_TRUE(met[r.target]);
        EXPECT_TRUE(r.Ok()) << r.error;
        EXPECT_EQ(r.bytesSent, r.totalBytes);
        EXPECT_EQ(r.totalBytes, std::int64_t(first.size()));
        EXPECT_EQ(printers.sinks[r.target].bytes, first);
        EXPECT_EQ(observer.lastPercent[i], 100);
        EXPECT_EQ(observer.ended[i], std::vector<bool>{true});
        // Ends were reported off the test's thread.
        EXPECT_NE(observer.threads[i], std::this_thread::get_id());
    }
    // Every target got the stream, so the job ends with Finish.
    EXPECT_EQ(ui.events.back(), "Finish");
}

TEST(MultiTargetSend, AFailingTargetDisturbsNoOther) {
    ScriptedFrontEnd ui;
    RecordingObserver observer;
    Printers printers;
    printers.send = [](const std::string& target, MemorySink& sink, std::span<std::uint8_t> image,
                       const FrameFields& f, JobFrontEnd& targetUi) {
        // COM2's sink takes only 5000 bytes; the incomplete send becomes a PortError carrying the
        // counts sent and expected.
        if (target == "COM2") sink.acceptLimit = 5000;
        auto result = SendFontImage(sink, image, f, targetUi.ProgressGauge(), {});
        if (!result.Complete())
            throw PortError("COM2: cable pulled", result.BytesSent, result.TotalBytes);
    };

    auto sent = RunDownloadToTargets(ui, 0, 16, Targets({"COM1", "COM2", "LPT1"}), observer,
                                     printers.Parts());

    EXPECT_EQ(sent.outcome, JobOutcome::Finished);
    EXPECT_FALSE(sent.AllSent());
    ASSERT_EQ(sent.targets.size(), 3u);
    EXPECT_TRUE(sent.targets[0].Ok());
    EXPECT_TRUE(sent.targets[2].Ok());
    // The failed target's error text and byte count come from the PortError thrown by its send.
    EXPECT_EQ(sent.targets[1].error, "COM2: cable pulled");
    EXPECT_EQ(sent.targets[1].bytesSent, 5000);
    // The healthy targets got identical, decodable streams despite COM2's failure.
    EXPECT_EQ(printers.sinks["COM1"].bytes, printers.sinks["LPT1"].bytes);
    EXPECT_TRUE(DecodeDownloadStream(printers.sinks["LPT1"].bytes).Ok());
    // COM2 ended once, with a failure.
    EXPECT_EQ(observer.ended[1], std::vector<bool>{false});
    // The job ran to its end, but one printer lacks the font: no "Finish".
    EXPECT_EQ(std::count(ui.events.begin(), ui.events.end(), "Finish"), 0);
}

TEST(MultiTargetSend, ClearGoesToEveryTargetThatOpens) {
    testing::TempDir dir;
    const auto a = (dir / "a.bin").string(), b = (dir / "b.bin").string();
    const auto missing = (dir / "no-such-folder" / "c.bin").string();
    RecordingObserver observer;

    // The middle target's folder does not exist, so only the first and third can open.
    auto results = RunClearOnTargets(
        {{"file:" + a, 9600}, {"file:" + missing, 9600}, {"file:" + b, 9600}}, observer);

    ASSERT_EQ(results.size(), 3u);
    for (const auto& file : {a, b}) {
        std::ifstream in(file, std::ios::binary);
        std::string got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Each opened file holds the same clear command bytes.
        EXPECT_EQ(got, "~MDEL*\r~X5\r");
    }
    EXPECT_TRUE(results[0].Ok() && results[2].Ok());
    // A full clear counts kClearCommandLength bytes sent.
    EXPECT_EQ(results[0].bytesSent, kClearCommandLength);
    EXPECT_FALSE(results[1].Ok());
    // The target that could not open reports that nothing was sent, with zero bytes.
    EXPECT_NE(results[1].error.find("Nothing was sent"), std::string::npos) << results[1].error;
    EXPECT_EQ(results[1].bytesSent, 0);
}

}  // namespace
}  // namespace tavelin
