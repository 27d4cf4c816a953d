#pragma once
// A label printer in a box, for integrators, tests and demos: it listens on TCP addresses and a
// pseudo-terminal, reads what every sender sends as the printer would, keeps the fonts that
// arrive and reports each job. Each sender is read on its own thread, so none waits for
// another; each holds at most one stream's worth of bytes.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "virtual_printer/font_store.h"
#include "virtual_printer/printer_input.h"

namespace tavelin {

struct VirtualPrinterOptions {
    std::vector<std::string> listen;  // "HOST:PORT"; port 0 takes any free port
    bool pty = false;
    std::string ptyLink;  // a symbolic link made to the pty; empty for none
    std::optional<std::filesystem::path> stateFolder;
    // A sender that sends nothing for this long has ended its job; a connection is then closed.
    std::chrono::milliseconds quiet{10'000};
    int maxSenders = 64;
};

struct ServedJob {
    std::string peer;  // "address:port", or the pty's path
    PrinterJob job;
    std::string stateError;  // the state folder could not take the font or the clear
};

class VirtualPrinter {
  public:
    using JobReport = std::function<void(const ServedJob&)>;  // one call at a time
    using Notice = std::function<void(const std::string&)>;

    VirtualPrinter(VirtualPrinterOptions options, JobReport onJob, Notice onNotice);
    ~VirtualPrinter();
    VirtualPrinter(const VirtualPrinter&) = delete;
    VirtualPrinter& operator=(const VirtualPrinter&) = delete;

    // Opens every listener and the pty. Throws TargetError for a bad address and
    // std::system_error naming the address, the pty or the link when one cannot be opened.
    void Open();
    // Where it listens, as bound ("127.0.0.1:41234"), and the pty's path.
    const std::vector<std::string>& Addresses() const { return addresses_; }
    const std::string& PtyPath() const { return ptyPath_; }

    // Serves until Stop(); then ends every connection, reporting the jobs they had under way.
    void Run();
    // Safe to call from a signal handler and from any thread.
    void Stop();

    const FontStore& Store() const { return store_; }

  private:
    struct Sender;
    void Serve(Sender& sender);
    void Accept(int listener);
    void Reap(bool all);
    void OnJob(const std::string& peer, PrinterJob&& job);

    VirtualPrinterOptions options_;
    JobReport onJob_;
    Notice onNotice_;
    FontStore store_;
    std::vector<int> listeners_;
    std::vector<std::string> addresses_;
    int ptyMaster_ = -1, ptySlave_ = -1;
    std::string ptyPath_;
    int stopPipe_[2] = {-1, -1};
    std::mutex reportMutex_;
    std::list<std::unique_ptr<Sender>> senders_;
};

}  // namespace tavelin
