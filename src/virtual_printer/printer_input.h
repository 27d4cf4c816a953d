#pragma once
// What a label printer makes of the bytes on its line: download streams, clears ("~MDEL*"),
// and anything else, one job after another. It holds no more than one stream's worth of bytes:
// a job that grows past the largest stream any profile makes is refused, and what follows is
// ignored until the line goes quiet.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "stream/download_framing.h"
#include "stream/stream_decoder.h"

namespace tavelin {

enum class PrinterJobKind { Download, Clear, Other };

struct PrinterJob {
    PrinterJobKind kind = PrinterJobKind::Other;
    bool ok = false;
    std::int64_t bytes = 0;  // as received, what followed a fault included
    std::string fault;       // empty when ok
    // A download: its header as far as it was read, and the image; `stream` holds the bytes
    // as received once every check passed.
    std::optional<DecodedStream> download;
    std::vector<std::uint8_t> stream;
};

class PrinterInput {
  public:
    using JobHandler = std::function<void(PrinterJob&&)>;

    // `limit`: the most bytes one job may take; a job that grows past it is refused.
    explicit PrinterInput(JobHandler onJob, std::int64_t limit = LongestDownloadStreamLength());
    ~PrinterInput();
    PrinterInput(const PrinterInput&) = delete;
    PrinterInput& operator=(const PrinterInput&) = delete;

    void Feed(std::span<const std::uint8_t> bytes);
    // The sender left or the line went quiet: the job under way ends here.
    void EndOfInput();

    // A job grew past the limit: a connection should be closed; a line is ignored until quiet.
    bool Refused() const { return refused_; }
    // Some job is under way: bytes have arrived that are not reported yet.
    bool Busy() const;

  private:
    struct Job;
    void Idle(std::uint8_t b);
    void Absorb(std::span<const std::uint8_t> bytes);
    void StartJob(PrinterJobKind kind);
    void Report();

    JobHandler onJob_;
    std::int64_t limit_;
    std::vector<std::uint8_t> pending_;  // bytes that may begin a job
    std::unique_ptr<Job> job_;
    bool refused_ = false;
};

}  // namespace tavelin
