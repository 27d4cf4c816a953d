// A CUPS queue as a device: the bytes become one raw job, and the device has passed everything
// on only when CUPS reports the job completed.
#include <cerrno>
#include <chrono>

#include "port/backends/backends.h"
#include "port/cups/cups_job.h"
#include "port/port_codes.h"

namespace tavelin {

namespace {

class CupsDevice : public Device {
  public:
    explicit CupsDevice(std::unique_ptr<CupsJob> job) : job_(std::move(job)) {}

    WriteResult Write(std::span<const std::uint8_t> data) override {
        return job_->Write(data.data(), data.size()) ? WriteResult::Done : WriteResult::Failed;
    }
    bool Completed() override { return true; }
    bool AwaitRoom(int) override { return true; }
    // The job gathers bytes into large pieces for the server; only Finish ends the document.
    void Flush() override {}
    std::uint64_t BytesTaken() const override { return job_->BytesAccepted(); }
    std::uint64_t BytesKept() const override { return 0; }
    // CUPS decides when the printer has the job; its own time limit applies, not the stall limit
    // of a line, since a job may wait behind others in the queue.
    bool Drain(int, int, const Pump& pump) override { return job_->Finish(pump); }

    int LastError() const override { return job_->ErrorCode(); }
    bool Broken() const override { return !job_->Error().empty(); }
    std::string Path() const override { return job_->Target().Describe(); }
    std::string FailureReason() const override { return job_->Reason(); }

  private:
    std::unique_ptr<CupsJob> job_;
};

OpenedTarget OpenCups(const std::string& target, const TargetContext& ctx) {
    CupsJobOptions options;
    options.ioTimeout = std::chrono::milliseconds(ctx.connectTimeoutMs);
    options.credentials = ctx.credentials;
    auto job = std::make_unique<CupsJob>(options);
    if (!job->Open(target)) {
        if (job->ErrorCode() == EINVAL) throw TargetError(job->Reason());
        throw DeviceError(job->ErrorCode(), job->Target().Describe(), "open " + target,
                          job->Reason());
    }
    OpenedTarget opened;
    opened.kind = kCupsKind;
    opened.path = job->Target().Describe();
    opened.device = std::make_unique<CupsDevice>(std::move(job));
    return opened;
}

}  // namespace

OpenedTarget OpenCupsQueueTarget(std::string_view rest, const TargetContext& ctx) {
    return OpenCups("cups:" + std::string(rest), ctx);
}

OpenedTarget OpenIppTarget(std::string_view rest, const TargetContext& ctx) {
    return OpenCups("ipp://" + std::string(rest), ctx);
}

}  // namespace tavelin
