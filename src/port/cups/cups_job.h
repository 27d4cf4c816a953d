#pragma once
// One raw print job on a CUPS queue: the bytes written reach the printer unchanged, and the job
// counts as done only when CUPS reports it completed.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "port/cups/cups_target.h"

namespace tavelin {

struct CupsJobOptions {
    std::string title = "Tavelin";                // job-name shown by lpstat
    std::chrono::milliseconds ioTimeout{30000};   // connect, and each exchange
    std::chrono::seconds followLimit{600};        // longest wait for the job to end
    std::chrono::milliseconds pollInterval{200};  // job state queries while waiting
    std::size_t bufferSize = 64 * 1024;           // bytes gathered before a send
};

class CupsJob {
  public:
    explicit CupsJob(CupsJobOptions options = {});
    ~CupsJob();
    CupsJob(const CupsJob&) = delete;
    CupsJob& operator=(const CupsJob&) = delete;

    // Connects, checks that the queue exists, accepts jobs and is not stopped, creates the job and
    // starts its raw document. False with Error() set when any of it fails.
    bool Open(std::string_view target);
    // Takes the bytes; they go to the server in buffered chunks.
    bool Write(const std::uint8_t* data, std::size_t size);
    // Ends the document and follows the job until CUPS completes, aborts, cancels or stops it,
    // calling `pump` between waits. True only for a completed job.
    bool Finish(const std::function<void()>& pump = {});
    // Cancels a job that was not finished, then disconnects. Safe to call more than once.
    void Close();

    bool IsOpen() const;
    // Empty until something failed; then the first failure, naming the queue and the reason.
    const std::string& Error() const { return error_; }
    // The same failure without the queue's name in front ("is stopped: ..."), and an errno
    // value close to it.
    const std::string& Reason() const { return reason_; }
    int ErrorCode() const { return code_; }
    std::uint64_t BytesAccepted() const { return accepted_; }
    int JobId() const { return jobId_; }
    const CupsTarget& Target() const { return target_; }

    // Told what the job is doing while Finish waits ("processing: Printing page 1").
    void OnStatus(std::function<void(const std::string&)> callback) {
        onStatus_ = std::move(callback);
    }

  private:
    struct Connection;

    bool Fail(int code, std::string reason);
    bool Flush();
    bool CheckQueue();
    int CreateJob();
    bool FollowJob(const std::function<void()>& pump);
    void CancelUnfinished();

    CupsJobOptions options_;
    CupsTarget target_;
    std::unique_ptr<Connection> conn_;
    std::vector<char> buffer_;
    std::string error_;
    std::string reason_;
    int code_ = 0;
    std::uint64_t accepted_ = 0;
    int jobId_ = 0;
    bool documentOpen_ = false;  // the server is reading the document's chunks
    bool ended_ = false;         // the job reached an end state, or was never created
    std::function<void(const std::string&)> onStatus_;
};

}  // namespace tavelin
