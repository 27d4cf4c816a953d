/*
 * Runs a private cupsd for tests. Start checks that the binary exists and makes a temporary
 * folder. It then makes up to three attempts, each running Launch and WaitReady. Launch picks a
 * loopback port, writes both configuration files under the folder, and forks cupsd in the
 * foreground. WaitReady polls with a CUPS-Get-Printers request until cupsd answers, exits or 20 s
 * pass. Stop ends the process and the destructor also deletes the folder. The queue and job
 * helpers send single IPP requests to the same port.
 */
#include "cups_scheduler.h"

#include <arpa/inet.h>
#include <cups/cups.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

namespace fs = std::filesystem;

namespace tavelin::testing {

namespace {

constexpr const char* kCupsd = "/usr/sbin/cupsd";

// Binding port 0 lets the kernel choose a free port, which getsockname reads back. The socket is
// closed before cupsd binds, and 0 means no port was found.
int FreeLoopbackPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    int port = 0;
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&addr), len) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
        port = ntohs(addr.sin_port);
    if (fd >= 0) ::close(fd);
    return port;
}

// Write errors are not reported here; a missing or short file shows up when cupsd fails to start.
void WriteFile(const fs::path& path, const std::string& text) {
    std::ofstream(path) << text;
}

using IppPtr = std::unique_ptr<ipp_t, decltype(&ippDelete)>;

std::string PrinterUri(int port, const std::string& queue) {
    return fmt::format("ipp://127.0.0.1:{}/printers/{}", port, queue);
}

}  // namespace

// On failure why holds the reason and the result is null.
std::unique_ptr<CupsScheduler> CupsScheduler::Start(std::string& why,
                                                    const std::string& extraConfig) {
    if (::access(kCupsd, X_OK) != 0) {
        why = fmt::format("{} is not installed (package cups; scripts/install-deps)", kCupsd);
        return nullptr;
    }
    std::unique_ptr<CupsScheduler> s(new CupsScheduler);
    // mkdtemp replaces the Xs in place, so tmpl then holds the new folder's path.
    char tmpl[] = "/tmp/tavelin-cupsd-XXXXXX";
    if (!::mkdtemp(tmpl)) {
        why = "cannot make a temporary folder";
        return nullptr;
    }
    s->base_ = tmpl;
    s->extraConfig_ = extraConfig;
    // Backends run as the lp user and must reach the spool below this folder.
    ::chmod(tmpl, 0755);
    // A port picked here can be taken before cupsd binds it: try a few.
    for (int attempt = 0; attempt < 3; ++attempt) {
        // Stop reaps a failed child before the next attempt, which takes a new port and rewrites
        // both configuration files in the same folder.
        if (s->Launch(why) && s->WaitReady(why)) return s;
        s->Stop();
    }
    // When every attempt fails, s is destroyed here and its destructor removes the folder.
    return nullptr;
}

bool CupsScheduler::Launch(std::string& why) {
    port_ = FreeLoopbackPort();
    if (port_ == 0) {
        why = "no free loopback port";
        return false;
    }
    fs::path base = base_;
    for (const char* dir : {"conf", "spool", "spool/tmp", "cache", "state", "log"})
        fs::create_directories(base / dir);
    // cupsd listens only on loopback at the chosen port. MaxLogSize 0 keeps the logs from
    // rotating, and extraConfig_ is appended last.
    WriteFile(base / "conf/cupsd.conf", fmt::format(R"(Listen 127.0.0.1:{}
Browsing Off
LogLevel debug
MaxLogSize 0
PreserveJobHistory Yes
PreserveJobFiles No
JobRetryInterval 1
<Location />
Order allow,deny
Allow all
</Location>
<Policy default>
<Limit All>
Order deny,allow
</Limit>
</Policy>
{}
)",
                                                    port_, extraConfig_));
    std::string user;
    if (::geteuid() != 0) {
        // A scheduler not run by root runs everything as the user who started it.
        if (passwd* pw = ::getpwuid(::geteuid())) user = fmt::format("User {}\n", pw->pw_name);
    }
    // Every cupsd path points into the temporary folder, so no system-wide state is read or
    // written; the User line is added only for a non-root run.
    WriteFile(base / "conf/cups-files.conf", fmt::format(R"(ServerRoot {0}/conf
RequestRoot {0}/spool
TempDir {0}/spool/tmp
CacheDir {0}/cache
StateDir {0}/state
AccessLog {0}/log/access_log
ErrorLog {0}/log/error_log
PageLog {0}/log/page_log
Printcap {0}/state/printcap
FileDevice No
Sandboxing relaxed
{1})",
                                                         base_, user));

    // These strings are built before fork so the child only passes ready paths to execl.
    std::string conf = (base / "conf/cupsd.conf").string();
    std::string files = (base / "conf/cups-files.conf").string();
    std::string out = (base / "log/cupsd.out").string();
    // The parent's pid is taken before fork so the child can tell whether its parent died before
    // prctl took effect.
    pid_t parent = ::getpid();
    pid_ = ::fork();
    if (pid_ < 0) {
        why = "fork failed";
        return false;
    }
    if (pid_ == 0) {
        // Do not outlive a test run that dies.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the parent is already gone, the death signal would never arrive, so the child exits
        // at once.
        if (::getppid() != parent) ::_exit(127);
        // cupsd's standard output and error go to log/cupsd.out, which ErrorLog reads.
        int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (fd >= 0) {
            ::dup2(fd, 1);
            ::dup2(fd, 2);
        }
        ::execl(kCupsd, "cupsd", "-f", "-c", conf.c_str(), "-s", files.c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return true;
}

// Each round first checks whether the child has exited, then connects with a 1000 ms timeout. Any
// answer to CUPS-Get-Printers counts as ready, even with no queues.
bool CupsScheduler::WaitReady(std::string& why) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            // The child is already reaped, so pid_ is cleared and Stop does nothing for it.
            pid_ = -1;
            why = fmt::format("cupsd exited at start:\n{}", ErrorLog());
            return false;
        }
        if (http_t* http = httpConnect2("127.0.0.1", port_, nullptr, AF_INET, HTTP_ENCRYPTION_NEVER,
                                        1, 1000, nullptr)) {
            IppPtr answer(cupsDoRequest(http, ippNewRequest(IPP_OP_CUPS_GET_PRINTERS), "/"),
                          ippDelete);
            httpClose(http);
            if (answer) return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    why = fmt::format("cupsd did not answer on port {} within 20 s:\n{}", port_, ErrorLog());
    return false;
}

// Sends SIGTERM and polls every 20 ms for up to 10 s, then kills with SIGKILL and waits. A waitpid
// error also ends the loop.
void CupsScheduler::Stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int status = 0;
    while (::waitpid(pid_, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    pid_ = -1;
}

CupsScheduler::~CupsScheduler() {
    Stop();
    std::error_code ec;
    // The error_code overload keeps remove_all from throwing in the destructor.
    if (!base_.empty()) fs::remove_all(base_, ec);
}

std::string CupsScheduler::Server() const {
    return fmt::format("127.0.0.1:{}", port_);
}

// CUPS_SERVER is set for the whole process, so later CUPS calls that use the default server reach
// this scheduler.
void CupsScheduler::MakeDefault() const {
    ::setenv("CUPS_SERVER", Server().c_str(), 1);
    cupsSetServer(nullptr);  // forget what this thread had read before
}

// Joins cupsd's own output and its error_log; a file that does not exist adds nothing.
std::string CupsScheduler::ErrorLog() const {
    std::string text;
    for (const char* name : {"log/cupsd.out", "log/error_log"}) {
        std::ifstream in(fs::path(base_) / name, std::ios::binary);
        text.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return text;
}

namespace {

// One administrative request; true when the scheduler did it.
bool Administer(int port, ipp_t* request, std::string* error = nullptr) {
    http_t* http =
        httpConnect2("127.0.0.1", port, nullptr, AF_INET, HTTP_ENCRYPTION_NEVER, 1, 5000, nullptr);
    if (!http) {
        if (error) *error = "cannot connect to the test scheduler";
        ippDelete(request);
        return false;
    }
    IppPtr answer(cupsDoRequest(http, request, "/admin/"), ippDelete);
    httpClose(http);
    bool ok = answer && cupsLastError() <= IPP_STATUS_OK_EVENTS_COMPLETE;
    if (!ok && error) *error = cupsLastErrorString();
    return ok;
}

// The operation attributes come first: the printer's own follow them.
ipp_t* NewRequest(ipp_op_t op, const char* uriName, const std::string& uri) {
    ipp_t* request = ippNewRequest(op);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, uriName, nullptr, uri.c_str());
    // The user name comes from cupsUser.
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                 cupsUser());
    return request;
}

ipp_t* PrinterRequest(ipp_op_t op, int port, const std::string& queue) {
    return NewRequest(op, "printer-uri", PrinterUri(port, queue));
}

std::string JobUri(int port, int jobId) {
    return fmt::format("ipp://127.0.0.1:{}/jobs/{}", port, jobId);
}

}  // namespace

// Adds or modifies the queue with its device URI and error policy, accepting jobs and idle. Its
// attributes are tagged as printer attributes after the operation ones.
bool CupsScheduler::AddQueue(const std::string& name, const std::string& deviceUri,
                             const std::string& errorPolicy, std::string& error) {
    ipp_t* request = PrinterRequest(IPP_OP_CUPS_ADD_MODIFY_PRINTER, port_, name);
    ippAddString(request, IPP_TAG_PRINTER, IPP_TAG_URI, "device-uri", nullptr, deviceUri.c_str());
    ippAddString(request, IPP_TAG_PRINTER, IPP_TAG_NAME, "printer-error-policy", nullptr,
                 errorPolicy.c_str());
    ippAddBoolean(request, IPP_TAG_PRINTER, "printer-is-accepting-jobs", 1);
    ippAddInteger(request, IPP_TAG_PRINTER, IPP_TAG_ENUM, "printer-state", IPP_PSTATE_IDLE);
    return Administer(port_, request, &error);
}

bool CupsScheduler::PauseQueue(const std::string& name, const std::string& reason) {
    ipp_t* request = PrinterRequest(IPP_OP_PAUSE_PRINTER, port_, name);
    // The reason goes as an operation attribute of the pause request.
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_TEXT, "printer-state-message", nullptr,
                 reason.c_str());
    return Administer(port_, request);
}

bool CupsScheduler::RejectJobs(const std::string& name) {
    return Administer(port_, PrinterRequest(IPP_OP_CUPS_REJECT_JOBS, port_, name));
}

bool CupsScheduler::CancelJob(int jobId) {
    return Administer(port_, NewRequest(IPP_OP_CANCEL_JOB, "job-uri", JobUri(port_, jobId)));
}

// Returns 0 when no connection is made or the answer has no job-state; valid IPP job states start
// at 3, so 0 cannot be confused with one.
int CupsScheduler::JobState(int jobId) {
    http_t* http =
        httpConnect2("127.0.0.1", port_, nullptr, AF_INET, HTTP_ENCRYPTION_NEVER, 1, 5000, nullptr);
    if (!http) return 0;
    IppPtr answer(
        cupsDoRequest(http, NewRequest(IPP_OP_GET_JOB_ATTRIBUTES, "job-uri", JobUri(port_, jobId)),
                      "/"),
        ippDelete);
    httpClose(http);
    ipp_attribute_t* state =
        answer ? ippFindAttribute(answer.get(), "job-state", IPP_TAG_ENUM) : nullptr;
    return state ? ippGetInteger(state, 0) : 0;
}

}  // namespace tavelin::testing
