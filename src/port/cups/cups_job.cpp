/*
 * Sends one raw document to a CUPS queue as a job, then follows the job until the server reports
 * it printed, failed or went past the limit. Open parses the target and installs a per-thread
 * password callback. It then connects with a timeout, checks the queue's state, creates the job on
 * that same connection and starts the document. Write collects bytes into chunks that Flush sends,
 * and Finish ends the document and polls the job through FollowJob. Fail keeps only the first
 * failure, after which Write and Finish return false. CancelUnfinished runs on failures and from
 * Close; it cancels a job the server has not ended, reconnecting when the connection is
 * mid-document.
 */
#include "port/cups/cups_job.h"

#include <cups/cups.h>
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <thread>

namespace tavelin {

namespace {

using IppPtr = std::unique_ptr<ipp_t, decltype(&ippDelete)>;

// A blocking exchange that stalls past the timeout fails instead of hanging the command.
int GiveUpOnTimeout(http_t*, void*) {
    // Returning 0 tells libcups to stop waiting once the timeout set with httpSetTimeout has
    // passed.
    return 0;
}

std::string ServerName(const std::string& host, int port) {
    // A host beginning with '/' is a local socket path and has no port; otherwise "printhost" with
    // 631 becomes "printhost:631".
    if (!host.empty() && host.front() == '/') return host;  // local socket
    return fmt::format("{}:{}", host, port);
}

std::string TextOf(ipp_t* ipp, const char* name) {
    ipp_attribute_t* attr = ippFindAttribute(ipp, name, IPP_TAG_ZERO);
    // IPP_TAG_ZERO matches any value tag; an absent attribute or a non-string value gives "".
    const char* text = attr ? ippGetString(attr, 0, nullptr) : nullptr;
    return text ? text : "";
}

int EnumOf(ipp_t* ipp, const char* name) {
    ipp_attribute_t* attr = ippFindAttribute(ipp, name, IPP_TAG_ENUM);
    // An absent attribute gives 0, which matches none of the job or printer state constants
    // compared against below.
    return attr ? ippGetInteger(attr, 0) : 0;
}

// The keywords that say something: "none" and the plain progress words are left out.
std::string ReasonsOf(ipp_t* ipp, const char* name) {
    ipp_attribute_t* attr = ippFindAttribute(ipp, name, IPP_TAG_KEYWORD);
    std::string out;
    // For example, the keywords ["job-printing", "job-canceled-by-user"] give
    // "job-canceled-by-user", and ["none"] gives "".
    for (int i = 0, n = attr ? ippGetCount(attr) : 0; i < n; ++i) {
        std::string_view word = ippGetString(attr, i, nullptr);
        if (word == "none" || word == "job-printing" || word == "job-queued" ||
            word == "job-incoming" || word == "job-data-insufficient" ||
            word == "processing-to-stop-point")
            continue;
        if (!out.empty()) out += ", ";
        out += word;
    }
    return out;
}

// "The printer is not responding. (aborted-by-system)", or just one of them, or "".
std::string StateReason(const std::string& message, const std::string& reasons) {
    if (message.empty()) return reasons;
    if (reasons.empty()) return message;
    return fmt::format("{} ({})", message, reasons);
}

std::string WithReason(const std::string& reason) {
    return reason.empty() ? std::string() : ": " + reason;
}

std::string PrinterUri(const std::string& queue) {
    // The URI always names localhost; the server actually asked is the one the http connection
    // leads to, and the queue name is escaped into the path.
    std::array<char, HTTP_MAX_URI> uri{};
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri.data(), static_cast<int>(uri.size()), "ipp", nullptr,
                     "localhost", ippPort(), "/printers/%s", queue.c_str());
    return uri.data();
}

// A request about the queue, from this user.
ipp_t* QueueRequest(ipp_op_t op, const std::string& queue) {
    ipp_t* request = ippNewRequest(op);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                 PrinterUri(queue).c_str());
    // Every request carries the name libcups has for the current user.
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                 cupsUser());
    return request;
}

template <std::size_t N>
void Want(ipp_t* request, const char* const (&names)[N]) {
    // N is deduced from the array, so the count passed always matches the names.
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", int(N),
                  nullptr, names);
}

IppPtr Ask(http_t* http, ipp_t* request) {
    // cupsDoRequest frees the request itself. The answer is null when the exchange fails, and the
    // IPP status is left in cupsLastError.
    return {cupsDoRequest(http, request, "/"), ippDelete};
}

// printer-state, its message and reasons, and printer-is-accepting-jobs.
IppPtr AskQueueState(http_t* http, const std::string& queue) {
    static const char* const kWanted[] = {"printer-state", "printer-state-message",
                                          "printer-state-reasons", "printer-is-accepting-jobs"};
    ipp_t* request = QueueRequest(IPP_OP_GET_PRINTER_ATTRIBUTES, queue);
    Want(request, kWanted);
    return Ask(http, request);
}

// A connection whose exchanges give up after `timeout`; null with `why` set when the server
// cannot be reached.
http_t* Connect(const std::string& host, int port, std::chrono::milliseconds timeout,
                std::string& why) {
    // No connection yet (0 ms), so that a refused connect keeps its reason.
    http_t* http =
        httpConnect2(host.c_str(), port, nullptr, AF_UNSPEC, cupsEncryption(), 1, 0, nullptr);
    // Null here means the host's address could not be looked up, since no connection has been
    // tried yet.
    if (!http) {
        why = "the host name is unknown";
        return nullptr;
    }
    // The actual connect happens here with the caller's timeout, and httpError then holds the
    // errno that explains a failure.
    if (httpReconnect2(http, static_cast<int>(timeout.count()), nullptr) != 0) {
        int error = httpError(http);
        if (error == ECONNREFUSED || error == EHOSTDOWN || error == EHOSTUNREACH)
            why = "nothing answers at that address";
        else if (error == ETIMEDOUT)
            why = fmt::format("no answer within {} ms", timeout.count());
        else
            why = error ? std::strerror(error) : "no connection";
        // The caller only gets null, so the half-made connection is closed here.
        httpClose(http);
        return nullptr;
    }
    // The milliseconds become seconds for libcups; for example, 5000 ms becomes 5.0 s per
    // exchange.
    httpSetTimeout(http, static_cast<double>(timeout.count()) / 1000.0, GiveUpOnTimeout, nullptr);
    return http;
}

// The reason a request got no usable answer.
std::string RequestFailure(http_t* http) {
    // A transport error is preferred over the IPP status text, which may belong to an earlier
    // request.
    if (int error = httpError(http)) return std::strerror(error);
    return cupsLastErrorString();
}

// Sleeps in short slices so that a window pumping its events between them stays alive.
// False when the pump asks to stop.
bool Wait(std::chrono::milliseconds total, const std::function<bool()>& pump) {
    constexpr auto kSlice = std::chrono::milliseconds(10);
    const auto end = std::chrono::steady_clock::now() + total;
    // For example, a total of 25 ms sleeps 10, 10 and 5 ms, calling the pump after each slice; an
    // empty pump is never called.
    for (auto now = std::chrono::steady_clock::now(); now < end;
         now = std::chrono::steady_clock::now()) {
        std::this_thread::sleep_for(
            std::min<std::chrono::steady_clock::duration>(kSlice, end - now));
        if (pump && !pump()) return false;
    }
    return true;
}

bool IppFailed() {
    // IPP success statuses end at IPP_STATUS_OK_EVENTS_COMPLETE; anything higher is an error.
    return cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE;
}

const char* JobStateWord(int state) {
    switch (state) {
        case IPP_JSTATE_PENDING:
            return "pending";
        case IPP_JSTATE_HELD:
            return "held";
        case IPP_JSTATE_PROCESSING:
            return "processing";
        case IPP_JSTATE_STOPPED:
            return "stopped";
        case IPP_JSTATE_CANCELED:
            return "canceled";
        case IPP_JSTATE_ABORTED:
            return "aborted";
        case IPP_JSTATE_COMPLETED:
            return "completed";
        default:
            return "unknown";
    }
}

}  // namespace

// Refuses every prompt. The destructor installs it so that later libcups requests on this thread
// never call back into a destroyed job.
const char* RefuseCupsPassword(const char*, http_t*, const char*, const char*, void*) {
    return nullptr;
}

// The host and port are kept with the connection so that CancelUnfinished can reconnect to the
// same server.
struct CupsJob::Connection {
    http_t* http = nullptr;
    std::string host;
    int port = 0;
    ~Connection() {
        if (http) httpClose(http);
    }
};

CupsJob::CupsJob(CupsJobOptions options) : options_(std::move(options)) {}

CupsJob::~CupsJob() {
    Close();
    cupsSetPasswordCB2(&RefuseCupsPassword, nullptr);
}

bool CupsJob::IsOpen() const {
    return conn_ != nullptr;
}

bool CupsJob::Fail(int code, std::string reason) {
    // Only the first failure is kept, and later calls change nothing. The result is always false
    // so callers can return Fail(...) directly.
    if (!reason_.empty()) return false;
    reason_ = std::move(reason);
    code_ = code;
    error_ = fmt::format(
        "{} {}", target_.queue.empty() ? "\"" + target_.text + "\"" : target_.Describe(), reason_);
    return false;
}

bool CupsJob::Open(std::string_view target) {
    Close();
    error_.clear();
    reason_.clear();
    code_ = 0;
    accepted_ = 0;
    jobId_ = 0;
    // ended_ starts true so that a Close before any job exists never tries to cancel; it turns
    // false once the server gives a job id.
    ended_ = true;

    std::string parseError;
    auto parsed = ParseCupsTarget(target, parseError);
    if (!parsed) {
        // The raw text is kept only so that the failure message can quote it.
        target_ = CupsTarget{std::string(target), {}, 0, {}};
        return Fail(EINVAL, parseError);
    }
    target_ = *parsed;
    if (target_.host.empty()) {
        // A target without a host uses the user's default CUPS server and the IPP port.
        target_.host = cupsServer();
        target_.port = ippPort();
    }

    // Never libcups's own prompt on the controlling terminal: it would wait unseen. The
    // callback belongs to this thread, which makes every request of the job.
    passwordAsked_ = false;
    passwordTries_ = 0;
    // The callback stays installed after Open returns, for every request of the job, until the
    // destructor replaces it.
    cupsSetPasswordCB2(&CupsJob::PasswordCallback, this);
    std::string why;
    http_t* http = Connect(target_.host, target_.port, options_.ioTimeout, why);
    if (!http) {
        return Fail(EHOSTUNREACH,
                    fmt::format("cannot be reached: the CUPS server {} does not answer ({}); "
                                "check that cupsd runs there and that the address is right",
                                ServerName(target_.host, target_.port), why));
    }
    conn_ = std::make_unique<Connection>();
    conn_->http = http;
    conn_->host = target_.host;
    conn_->port = target_.port;

    // Resetting conn_ closes the connection; jobId_ is still 0, so nothing is cancelled.
    if (!CheckQueue()) {
        conn_.reset();
        return false;
    }

    jobId_ = CreateJob();
    if (jobId_ == 0) {
        conn_.reset();
        // The server wanted a password during Create-Job and none it accepted was given.
        if (passwordAsked_) return FailForPassword();
        return Fail(EIO, fmt::format("refused a new job: {}", cupsLastErrorString()));
    }
    ended_ = false;
    // The final argument marks this as the last document of the job; HTTP_STATUS_CONTINUE means
    // the server is waiting for the data.
    if (cupsStartDocument(http, target_.queue.c_str(), jobId_, options_.title.c_str(),
                          CUPS_FORMAT_RAW, 1) != HTTP_STATUS_CONTINUE) {
        Fail(EIO,
             fmt::format("did not take the data of job {}: {}", jobId_, cupsLastErrorString()));
        // documentOpen_ is still false here, so Close cancels the new job on the current
        // connection without reconnecting.
        Close();
        return false;
    }
    documentOpen_ = true;
    buffer_.clear();
    buffer_.reserve(options_.bufferSize);
    return true;
}

// Asked of the connection's own server: libcups's job helpers look the queue up on the user's
// default server, which is not the one of an ipp:// target.
int CupsJob::CreateJob() {
    ipp_t* request = QueueRequest(IPP_OP_CREATE_JOB, target_.queue);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr,
                 options_.title.c_str());
    IppPtr answer = Ask(conn_->http, request);
    // job-id is read only from a successful answer; a missing id gives 0, which Open treats as a
    // refused job.
    ipp_attribute_t* id = answer && !IppFailed()
                              ? ippFindAttribute(answer.get(), "job-id", IPP_TAG_INTEGER)
                              : nullptr;
    return id ? ippGetInteger(id, 0) : 0;
}

bool CupsJob::CheckQueue() {
    IppPtr answer = AskQueueState(conn_->http, target_.queue);

    // A missing queue is reported as such, even when no answer came back.
    if (cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND) {
        return Fail(ENOENT, fmt::format("does not exist; `lpstat -h {} -e` lists the queues there",
                                        ServerName(target_.host, target_.port)));
    }
    // A failed request after a password demand is blamed on the password, not on the server being
    // silent.
    if (passwordAsked_ && (!answer || IppFailed())) return FailForPassword();
    if (!answer || IppFailed()) {
        return Fail(ETIMEDOUT, fmt::format("got no answer from the CUPS server ({})",
                                           RequestFailure(conn_->http)));
    }
    std::string reason = StateReason(TextOf(answer.get(), "printer-state-message"),
                                     ReasonsOf(answer.get(), "printer-state-reasons"));
    // A stopped queue would hold the job pending, so it is refused before any job is made.
    if (EnumOf(answer.get(), "printer-state") == IPP_PSTATE_STOPPED) {
        return Fail(EAGAIN, fmt::format("is stopped{}; start it with `cupsenable {}`",
                                        WithReason(reason), target_.queue));
    }
    ipp_attribute_t* accepting =
        ippFindAttribute(answer.get(), "printer-is-accepting-jobs", IPP_TAG_BOOLEAN);
    // When the attribute is absent, the queue is taken to accept jobs.
    if (accepting && !ippGetBoolean(accepting, 0)) {
        return Fail(EAGAIN, fmt::format("does not accept jobs{}; allow them with `cupsaccept {}`",
                                        WithReason(reason), target_.queue));
    }
    return true;
}

bool CupsJob::Write(const std::uint8_t* data, std::size_t size) {
    if (!error_.empty()) return false;
    if (!documentOpen_) return Fail(EBADF, "has no job open to write to");
    while (size > 0) {
        // Taking the larger of bufferSize and 1 means a zero size still moves one byte per pass
        // and flushes each one. For example, with 4096 and 4000 buffered, writing 300 bytes moves
        // 96, flushes, then buffers 204.
        std::size_t room = std::max<std::size_t>(options_.bufferSize, 1) - buffer_.size();
        std::size_t n = std::min(room, size);
        buffer_.insert(buffer_.end(), data, data + n);
        data += n;
        size -= n;
        // This counts bytes taken into the buffer, including ones not yet sent to the server.
        accepted_ += n;
        if (buffer_.size() >= options_.bufferSize && !Flush()) return false;
    }
    return true;
}

bool CupsJob::Flush() {
    if (buffer_.empty()) return true;
    http_status_t status = cupsWriteRequestData(conn_->http, buffer_.data(), buffer_.size());
    // The buffer is cleared even when the write failed.
    buffer_.clear();
    if (status == HTTP_STATUS_CONTINUE) return true;
    // The server answered before the document ended; its answer holds the reason.
    IppPtr answer(cupsGetResponse(conn_->http, "/"), ippDelete);
    // Clearing documentOpen_ before CancelUnfinished makes it cancel on this same connection
    // instead of opening a new one.
    documentOpen_ = false;
    Fail(EIO, fmt::format("stopped taking the data of job {} after {} bytes: {}", jobId_, accepted_,
                          cupsLastErrorString()));
    CancelUnfinished();
    return false;
}

// libcups passes back the this pointer given to cupsSetPasswordCB2. Any demand sets
// passwordAsked_, even one that is refused, and the returned text lives in password_ so it
// outlives the call.
const char* CupsJob::PasswordCallback(const char*, http_t*, const char*, const char*, void* self) {
    auto* job = static_cast<CupsJob*>(self);
    job->passwordAsked_ = true;
    // A wrong password is asked again a few times, not for ever.
    if (job->options_.credentials == nullptr || ++job->passwordTries_ > 3) return nullptr;
    const auto answer =
        job->options_.credentials->AskPassword(job->target_.host, job->target_.queue, cupsUser());
    if (!answer) return nullptr;
    job->password_ = *answer;
    return job->password_.c_str();
}

bool CupsJob::FailForPassword() {
    const std::string server = ServerName(target_.host, target_.port);
    return Fail(EACCES,
                fmt::format("cannot be used: the CUPS server at {} asks for a password for {} "
                            "({}); run the command in a terminal to be asked for it, or have "
                            "the server let {} print there without one",
                            server, target_.queue,
                            passwordTries_ > 0 && options_.credentials ? "the password was refused"
                                                                       : "nobody here to ask",
                            cupsUser()));
}

bool CupsJob::Finish(const std::function<bool()>& pump) {
    if (!error_.empty()) return false;
    if (!documentOpen_) return Fail(EBADF, "has no job open to finish");
    if (!Flush()) return false;
    // This ends the document request and reads the server's answer to it.
    ipp_status_t status = cupsFinishDocument(conn_->http, target_.queue.c_str());
    documentOpen_ = false;
    if (status > IPP_STATUS_OK_EVENTS_COMPLETE) {
        Fail(EIO,
             fmt::format("did not accept the data of job {}: {}", jobId_, cupsLastErrorString()));
        CancelUnfinished();
        return false;
    }
    // A job that did not complete is cancelled unless FollowJob already saw it end.
    if (!FollowJob(pump)) {
        CancelUnfinished();
        return false;
    }
    return true;
}

bool CupsJob::FollowJob(const std::function<bool()>& pump) {
    static const char* const kJobWanted[] = {"job-state", "job-state-reasons", "job-state-message",
                                             "job-printer-state-message"};
    // The deadline is checked only after each poll, so the last poll may run past it by one
    // exchange.
    const auto deadline = std::chrono::steady_clock::now() + options_.followLimit;
    std::string lastStatus;

    for (;;) {
        ipp_t* request = QueueRequest(IPP_OP_GET_JOB_ATTRIBUTES, target_.queue);
        ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", jobId_);
        Want(request, kJobWanted);
        IppPtr job = Ask(conn_->http, request);
        // The server no longer knows the job, so its outcome cannot be learned.
        if (cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND) {
            // A server that keeps no history forgets a job the moment it ends, however it ended.
            ended_ = true;
            return Fail(EIO, fmt::format("forgot job {} as soon as it ended, so whether the "
                                         "printer got it is not known; have the server keep "
                                         "job history (PreserveJobHistory Yes in cupsd.conf)",
                                         jobId_));
        }
        if (!job || IppFailed()) {
            return Fail(
                EIO, fmt::format("lost track of job {} ({})", jobId_, RequestFailure(conn_->http)));
        }
        int state = EnumOf(job.get(), "job-state");
        std::string message = TextOf(job.get(), "job-printer-state-message");
        if (message.empty()) message = TextOf(job.get(), "job-state-message");
        std::string reason = StateReason(message, ReasonsOf(job.get(), "job-state-reasons"));

        switch (state) {
            case IPP_JSTATE_COMPLETED:
                ended_ = true;
                return true;
            case IPP_JSTATE_CANCELED:
            case IPP_JSTATE_ABORTED:
                ended_ = true;
                return Fail(ECANCELED, fmt::format("did not print job {}: CUPS {} it{}", jobId_,
                                                   JobStateWord(state), WithReason(reason)));
            // ended_ stays false, so Finish's CancelUnfinished cancels the job, as the message
            // says.
            case IPP_JSTATE_STOPPED:
            case IPP_JSTATE_HELD:
                return Fail(ECANCELED,
                            fmt::format("did not print job {}: CUPS {} it{}; the job was canceled",
                                        jobId_, JobStateWord(state), WithReason(reason)));
            default:
                break;
        }

        // A pending job is checked against the queue's state, so a stopped queue fails now instead
        // of at the deadline.
        if (state == IPP_JSTATE_PENDING) {
            // A queue that stopped keeps the job pending until someone starts it again.
            IppPtr printer = AskQueueState(conn_->http, target_.queue);
            if (printer && !IppFailed() &&
                EnumOf(printer.get(), "printer-state") == IPP_PSTATE_STOPPED) {
                std::string why = StateReason(TextOf(printer.get(), "printer-state-message"),
                                              ReasonsOf(printer.get(), "printer-state-reasons"));
                return Fail(EAGAIN, fmt::format("stopped before job {} was printed{}; the job was "
                                                "canceled, start the queue with `cupsenable {}`",
                                                jobId_, WithReason(why), target_.queue));
            }
        }

        std::string status =
            fmt::format("job {} {}{}", jobId_, JobStateWord(state), WithReason(reason));
        // onStatus_ is called only when the status text changes, not on every poll.
        if (status != lastStatus) {
            lastStatus = status;
            if (onStatus_) onStatus_(status);
        }
        // On running out of time, Finish then cancels the job because ended_ is still false.
        if (std::chrono::steady_clock::now() >= deadline) {
            return Fail(ETIMEDOUT, fmt::format("did not finish job {} within {} s (last: {}); the "
                                               "job was canceled",
                                               jobId_, options_.followLimit.count(), status));
        }
        // A pump that returns false during the pause stops the follow, and the job is then
        // cancelled.
        if (!Wait(options_.pollInterval, pump))
            return Fail(ECANCELED, fmt::format("was stopped before job {} was printed; the job "
                                               "was canceled",
                                               jobId_));
    }
}

void CupsJob::CancelUnfinished() {
    // Nothing is cancelled when there is no job, the server already ended it, or there is no
    // connection.
    if (jobId_ == 0 || ended_ || !conn_) return;
    if (documentOpen_) {
        // The connection is in the middle of the document: drop it and ask on a fresh one.
        httpClose(conn_->http);
        std::string why;
        conn_->http = Connect(conn_->host, conn_->port, options_.ioTimeout, why);
        documentOpen_ = false;
        // When the reconnect fails, the job is left alone and ended_ stays false.
        if (!conn_->http) return;
    }
    // The cancel's result is not checked; ended_ is set either way, so the cancel is never tried
    // twice.
    cupsCancelJob2(conn_->http, target_.queue.c_str(), jobId_, 0);
    ended_ = true;
}

void CupsJob::Close() {
    // The cancel needs conn_, so it must run before the connection is released.
    CancelUnfinished();
    conn_.reset();
    documentOpen_ = false;
    buffer_.clear();
}

}  // namespace tavelin
