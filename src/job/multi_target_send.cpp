/*
 * Runs one send per target, each on its own thread, and waits on the calling thread until all have
 * ended. Each thread gets a TargetFrontEnd whose only working part is a gauge that reports whole
 * percent to the observer; stop requests and password questions pass through to the outer front
 * end. Every thread writes only its own slot of a results vector sized before any thread starts. A
 * shared atomic counter falls as each target ends, and the caller pumps every 10 ms until it
 * reaches zero, then joins the threads.
 */
#include "job/multi_target_send.h"

#include <atomic>
#include <chrono>
#include <system_error>
#include <thread>

namespace tavelin {

namespace {

// A target's own gauge, passed on as percent.
class TargetGauge : public Gauge {
  public:
    TargetGauge(TargetObserver& observer, std::size_t index) : observer_(observer), index_(index) {}

  protected:
    void Changed() override {
        // Changed fires on every gauge step, but the observer hears only when the whole percent
        // moves: two steps that both read 12% give one call. Since last_ starts at -1, the first
        // report always goes out, even one at 0%.
        if (Percent() == last_) return;
        last_ = Percent();
        observer_.Progress(index_, last_);
    }

  private:
    TargetObserver& observer_;
    std::size_t index_;
    int last_ = -1;
};

// What a target's thread has of a front end: its gauge. The questions were answered and the
// window is pumped by the thread that waits for all of them.
class TargetFrontEnd : public JobFrontEnd {
  public:
    TargetFrontEnd(TargetObserver& observer, std::size_t index, JobFrontEnd* outer)
        : gauge_(observer, index), outer_(outer) {}
    int AskFontId() override { return 0; }
    std::optional<ChosenFont> ChooseFont(const CharsetProfile&, int) override {
        return std::nullopt;
    }
    void ShowError(const std::string&) override {}
    void SetStatus(const std::string&) override {}
    void RepaintNow() override {}
    Gauge& ProgressGauge() override { return gauge_; }
    void ShowFinish() override {}
    // Without an outer front end nothing can stop a target; with one, a single stop request halts
    // every target.
    bool StopRequested() override { return outer_ != nullptr && outer_->StopRequested(); }
    CredentialsPrompt* Credentials() override {
        return outer_ != nullptr ? outer_->Credentials() : nullptr;
    }

  private:
    TargetGauge gauge_;
    JobFrontEnd* outer_;
};

}  // namespace

bool MultiTargetOutcome::AllSent() const {
    if (outcome != JobOutcome::Finished || targets.empty()) return false;
    for (const auto& t : targets)
        if (!t.Ok()) return false;
    return true;
}

std::vector<TargetResult> SendToEveryTarget(const std::vector<PortChoice>& targets,
                                            std::int64_t totalBytes, const TargetSend& send,
                                            TargetObserver& observer,
                                            const std::function<void()>& pump, JobFrontEnd* outer) {
    // Sized up front so that no reallocation happens while threads write into their slots.
    std::vector<TargetResult> results(targets.size());
    std::atomic<std::size_t> running{targets.size()};
    std::vector<std::thread> threads;
    threads.reserve(targets.size());
    auto sendTo = [&](std::size_t i) {
        using Clock = std::chrono::steady_clock;
        const auto start = Clock::now();
        TargetResult& r = results[i];
        r.target = targets[i].target;
        r.totalBytes = totalBytes;
        try {
            TargetFrontEnd ui(observer, i, outer);
            send(targets[i], ui);
            // Returning without a throw counts as the whole stream having gone out.
            r.bytesSent = totalBytes;
        } catch (const PortError& e) {
            r.error = e.what();
            // PortError knows how far the port got; any other exception leaves bytesSent at 0.
            r.bytesSent = e.BytesReached();
        } catch (const std::exception& e) {
            r.error = e.what();
        }
        r.seconds = std::chrono::duration<double>(Clock::now() - start).count();
        observer.Ended(i, r);
        // Decremented last, after the result and Ended are complete, so the waiting loop never
        // ends before a result is filled in.
        --running;
    };
    for (std::size_t i = 0; i < targets.size(); ++i) {
        try {
            threads.emplace_back(sendTo, i);
        } catch (const std::system_error&) {
            // Runs the target to its end on this thread; the window is not pumped until it
            // returns.
            sendTo(i);  // no thread to be had: this target goes on its own, here
        }
    }
    // With no targets the counter starts at 0, so the results come back empty at once.
    while (running > 0) {
        if (pump) pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    for (auto& t : threads) t.join();
    return results;
}

}  // namespace tavelin
