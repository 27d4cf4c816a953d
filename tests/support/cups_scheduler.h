#pragma once
// A private CUPS scheduler on a loopback port, with its own configuration, spool and logs in a
// temporary folder, for tests that print through CUPS.
#include <sys/types.h>
#include <memory>
#include <string>

namespace tavelin::testing {

class CupsScheduler {
  public:
    // Starts cupsd and waits until it answers. Returns null and sets `why` when it cannot run.
    // `extraConfig` goes at the end of cupsd.conf.
    static std::unique_ptr<CupsScheduler> Start(std::string& why,
                                                const std::string& extraConfig = {});
    ~CupsScheduler();
    CupsScheduler(const CupsScheduler&) = delete;
    CupsScheduler& operator=(const CupsScheduler&) = delete;

    int Port() const { return port_; }
    std::string Server() const;  // "127.0.0.1:PORT"
    // Points this process's libcups at the scheduler (new threads too).
    void MakeDefault() const;

    // A raw queue (no driver): the bytes of a job go to `deviceUri` unchanged. `errorPolicy` is
    // what CUPS does when the device fails: "abort-job", "stop-printer", "retry-job".
    bool AddQueue(const std::string& name, const std::string& deviceUri,
                  const std::string& errorPolicy, std::string& error);
    bool PauseQueue(const std::string& name, const std::string& reason);
    bool RejectJobs(const std::string& name);
    bool CancelJob(int jobId);
    // The IPP job-state number of a job (3 pending ... 9 completed), 0 when it cannot be read.
    int JobState(int jobId);
    std::string ErrorLog() const;

  private:
    CupsScheduler() = default;
    bool Launch(std::string& why);
    bool WaitReady(std::string& why);
    void Stop();

    std::string base_;
    std::string extraConfig_;
    int port_ = 0;
    pid_t pid_ = -1;
};

}  // namespace tavelin::testing
