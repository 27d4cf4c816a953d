#pragma once
// One download, or the clear command, sent to several printers at once: each target on its
// own thread over its own port, so a slow or failing printer holds up no other.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "job/download_job.h"

namespace tavelin {

struct TargetResult {
    std::string target;
    std::int64_t bytesSent = 0;  // of the stream, as far as the port took it
    std::int64_t totalBytes = 0;
    double seconds = 0;
    std::string error;  // why it failed; empty when every byte went out
    bool Ok() const { return error.empty(); }
};

// Hears from the targets while they send. Called on each target's own thread: an
// implementation guards what it shares.
class TargetObserver {
  public:
    virtual ~TargetObserver() = default;
    // The target's share of its stream moved, in whole percent.
    virtual void Progress(std::size_t index, int percent) = 0;
    virtual void Ended(std::size_t index, const TargetResult& result) = 0;
};

// Sends to one target; it reports progress through the front end's gauge and throws PortError
// unless every byte went out.
using TargetSend = std::function<void(const PortChoice&, JobFrontEnd&)>;

// Runs `send` for every target at the same time and returns once all have ended, calling
// `pump` on this thread while it waits. A failing target is a result, never an exception.
// Each target's front end passes a stop and a password question on to `outer` when given.
std::vector<TargetResult> SendToEveryTarget(const std::vector<PortChoice>& targets,
                                            std::int64_t totalBytes, const TargetSend& send,
                                            TargetObserver& observer,
                                            const std::function<void()>& pump,
                                            JobFrontEnd* outer = nullptr);

struct MultiTargetOutcome {
    JobOutcome outcome = JobOutcome::Finished;
    std::vector<TargetResult> targets;  // empty unless the job got as far as sending
    bool AllSent() const;
};

// The download job for several targets: font ID, font, check and rendering once, then the
// same stream to every target at once. "Finish" only when every target took every byte.
MultiTargetOutcome RunDownloadToTargets(JobFrontEnd& ui, int profileIndex, int cellSize,
                                        const std::vector<PortChoice>& targets,
                                        TargetObserver& observer);
MultiTargetOutcome RunDownloadToTargets(JobFrontEnd& ui, int profileIndex, int cellSize,
                                        const std::vector<PortChoice>& targets,
                                        TargetObserver& observer, const DownloadParts& parts);

// The clear command on every target at once; the question was asked before. `pump` may be
// null.
std::vector<TargetResult> RunClearOnTargets(const std::vector<PortChoice>& targets,
                                            TargetObserver& observer, JobFrontEnd* pump = nullptr);

}  // namespace tavelin
