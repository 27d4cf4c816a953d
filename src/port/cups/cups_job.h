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

typedef struct _http_s http_t;

#include "port/credentials.h"
#include "port/cups/cups_target.h"

namespace tavelin {

// A libcups password callback that gives none: installed wherever no one can be asked, so
// libcups never prompts on a terminal unseen.
const char* RefuseCupsPassword(const char* prompt, http_t* http, const char* method,
                               const char* resource, void* data);

struct CupsJobOptions {
    std::string title = "Tavelin";                // job-name shown by lpstat
    std::chrono::milliseconds ioTimeout{30000};   // connect, and each exchange
    std::chrono::seconds followLimit{600};        // longest wait for the job to end
    std::chrono::milliseconds pollInterval{200};  // job state queries while waiting
    std::size_t bufferSize = 64 * 1024;           // bytes gathered before a send
    CredentialsPrompt* credentials = nullptr;     // null: a password request fails at once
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
    // calling `pump` between waits; a pump that answers false cancels the job. True only for a
    // completed job.
    bool Finish(const std::function<bool()>& pump = {});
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
    bool FollowJob(const std::function<bool()>& pump);
    static const char* PasswordCallback(const char* prompt, http_t* http, const char* method,
                                        const char* resource, void* self);
    // The server wanted a password and got none: the failure that says so.
    bool FailForPassword();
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
    bool passwordAsked_ = false;
    int passwordTries_ = 0;
    std::string password_;
};

}  // namespace tavelin
