/*
 * Splits the bytes on a line into jobs. With no job under way, Idle collects bytes in pending_ and
 * compares them with the signatures. A full match starts either a Download, whose StreamDecoder is
 * fed the signature too, or a Clear, which is matched byte by byte against ClearBytes. Bytes that
 * cannot begin a signature go to an Other job. A job that faults absorbs what follows until the
 * next signature starts a job. Report hands each job to the handler when it ends, when the next
 * job begins, at end of input, or when it passes the limit.
 */
#include "virtual_printer/printer_input.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <string_view>

#include "stream/download_framing.h"
#include "stream/printer_commands.h"

namespace tavelin {

namespace {

constexpr std::size_t kSampleBytes = 12;  // of an unknown job, shown in its report

// "~MDEL*" CR "~X5" CR, as the clear command sends it.
const std::string& ClearBytes() {
    static const std::string bytes = std::string(kClearAllCommand) + char(kCarriageReturn) +
                                     std::string(kEndCommand) + char(kCarriageReturn);
    return bytes;
}

// Names the byte at an index of ClearBytes. With "~MDEL*", index 0–5 is the command, 6 its CR, 7–9
// the end command and 10 the final CR.
std::string_view ClearByteName(std::size_t at) {
    if (at < kClearAllCommand.size()) return "the clear command ~MDEL*";
    if (at == kClearAllCommand.size()) return "the CR after ~MDEL*";
    if (at + 1 < ClearBytes().size()) return "the end command ~X5";
    return "the CR of the end command";
}

// What a job starts with: a download's lead-in, '~' and a letter of a character set; or the
// clear command.
std::vector<std::string> Signatures() {
    std::vector<std::string> all;
    // There is one signature per profile: two CRs, then '~', then the profile's letter.
    for (const auto& p : Profiles)
        all.push_back(std::string(2, char(kCarriageReturn)) + '~' + p.Letter);
    all.emplace_back(kClearAllCommand);
    return all;
}

bool Blank(std::uint8_t b) {
    // An Other job made only of these bytes is not reported.
    return b == '\r' || b == '\n' || b == ' ' || b == '\t' || b == 0;
}

}  // namespace

struct PrinterInput::Job {
    explicit Job(PrinterJobKind k) : kind(k) {}
    PrinterJobKind kind;
    bool absorbing = false;  // faulted, or unknown: takes bytes until the next job begins
    bool ok = false;
    std::int64_t bytes = 0;
    std::string fault;
    std::unique_ptr<StreamDecoder> decoder;
    std::vector<std::uint8_t> stream;
    std::size_t clearGot = 0;
    std::vector<std::uint8_t> sample;
    bool blank = true;
};

PrinterInput::PrinterInput(JobHandler onJob, std::int64_t limit)
    : onJob_(std::move(onJob)), limit_(limit) {}

PrinterInput::~PrinterInput() = default;

bool PrinterInput::Busy() const {
    return job_ != nullptr || !pending_.empty();
}

void PrinterInput::Feed(std::span<const std::uint8_t> bytes) {
    std::size_t i = 0;
    while (i < bytes.size() && !refused_) {
        // The decoder takes only its own stream's bytes. Whatever it leaves after the stream's end
        // stays in `bytes` and goes through Idle on the next pass, once Report has cleared job_.
        if (job_ && !job_->absorbing && job_->kind == PrinterJobKind::Download) {
            const auto took = job_->decoder->Feed(bytes.subspan(i));
            job_->stream.insert(job_->stream.end(), bytes.begin() + std::ptrdiff_t(i),
                                bytes.begin() + std::ptrdiff_t(i + took));
            job_->bytes += std::int64_t(took);
            i += took;
            if (job_->decoder->Done()) {
                const auto& d = job_->decoder->Result();
                if (d.Ok()) {
                    job_->ok = true;
                    Report();
                } else {
                    job_->fault = fmt::format("byte {}: {}", d.Fault->Offset, d.Fault->What);
                    job_->absorbing = true;
                    // Swapping with an empty vector frees the buffer's memory, not only its
                    // contents; a faulted job needs only its byte count.
                    std::vector<std::uint8_t>().swap(job_->stream);
                }
            }
        } else if (job_ && !job_->absorbing && job_->kind == PrinterJobKind::Clear) {
            const auto want = std::uint8_t(ClearBytes()[job_->clearGot]);
            if (bytes[i] != want) {
                job_->fault =
                    fmt::format("byte {}: expected {} ({:02X}), found {:02X}", job_->clearGot,
                                ClearByteName(job_->clearGot), want, bytes[i]);
                job_->absorbing = true;
                // The byte that broke the clear is not consumed. It goes round again into Idle,
                // where it may begin the next job.
                continue;
            }
            ++i;
            ++job_->bytes;
            if (++job_->clearGot == ClearBytes().size()) {
                job_->ok = true;
                Report();
            }
        } else {
            Idle(bytes[i++]);
        }
        // Report leaves no job and pending_ is dropped. refused_ ends this loop, and every later
        // Feed takes nothing until EndOfInput resets it.
        if (job_ && job_->bytes > limit_) {
            job_->ok = false;
            job_->fault = fmt::format(
                "more than {} bytes, longer than any download: refused, and what follows is "
                "ignored until the sender stops",
                limit_);
            if (job_->kind == PrinterJobKind::Other) job_->sample.clear();
            Report();
            pending_.clear();
            refused_ = true;
        }
    }
}

void PrinterInput::Idle(std::uint8_t b) {
    // Built once, on first use.
    static const std::vector<std::string> signatures = Signatures();
    pending_.push_back(b);
    while (!pending_.empty()) {
        const std::string_view got(reinterpret_cast<const char*>(pending_.data()), pending_.size());
        bool prefix = false;
        for (const auto& sig : signatures) {
            if (got == sig) {
                StartJob(sig == kClearAllCommand ? PrinterJobKind::Clear
                                                 : PrinterJobKind::Download);
                return;
            }
            // Keep waiting while the bytes could still grow into any signature.
            prefix |= sig.starts_with(got);
        }
        if (prefix) return;
        // No signature can begin with these bytes, so the oldest goes to the job and the rest are
        // tried again; a signature can therefore start partway in. With CR CR CR, the first CR is
        // absorbed and the last two stay pending.
        Absorb(std::span(pending_).first(1));
        pending_.erase(pending_.begin());
    }
}

void PrinterInput::Absorb(std::span<const std::uint8_t> bytes) {
    if (!job_) {
        job_ = std::make_unique<Job>(PrinterJobKind::Other);
        // A job made here is absorbing from the start, so later bytes keep going to it until a
        // signature starts a new job.
        job_->absorbing = true;
    }
    job_->bytes += std::int64_t(bytes.size());
    // An absorbing download or clear only counts bytes; the sample and the blank flag are kept for
    // Other jobs alone.
    if (job_->kind != PrinterJobKind::Other) return;
    for (auto b : bytes) {
        job_->blank &= Blank(b);
        if (job_->sample.size() < kSampleBytes) job_->sample.push_back(b);
    }
}

void PrinterInput::StartJob(PrinterJobKind kind) {
    if (job_) Report();  // what came before it ends here
    job_ = std::make_unique<Job>(kind);
    // The moved-from vector is cleared so pending_ is surely empty again.
    const auto start = std::move(pending_);
    pending_.clear();
    if (kind == PrinterJobKind::Clear) {
        // The signature was the whole clear command, so matching goes on from the CR after it.
        job_->clearGot = start.size();
        job_->bytes = std::int64_t(start.size());
        return;
    }
    job_->decoder = std::make_unique<StreamDecoder>();
    // Feeding the signature back in lets the decoder read the lead-in as the start of its stream
    // and counts those bytes toward the job. Feed re-enters here, and Idle returns right after
    // StartJob.
    Feed(start);
}

void PrinterInput::EndOfInput() {
    // A partial signature left at the end cannot start a job, so it goes to the absorbing job or
    // to a new Other job.
    if (!pending_.empty()) {
        const auto rest = std::move(pending_);
        pending_.clear();
        Absorb(rest);
    }
    if (job_ && !job_->absorbing) {
        if (job_->kind == PrinterJobKind::Download) {
            // Finish gives an unfinished stream its fault, so d.Fault is set below.
            job_->decoder->Finish();
            const auto& d = job_->decoder->Result();
            job_->fault = fmt::format("byte {}: {}", d.Fault->Offset, d.Fault->What);
        } else {
            job_->fault = fmt::format("byte {}: the sender stopped where {} should be",
                                      job_->clearGot, ClearByteName(job_->clearGot));
        }
        std::vector<std::uint8_t>().swap(job_->stream);
    }
    if (job_) Report();
    // After a refusal, the next input is taken afresh.
    refused_ = false;
}

void PrinterInput::Report() {
    // Moving job_ out leaves no job under way once Report returns; every caller relies on this to
    // end a job.
    auto job = std::move(job_);
    // Stray blanks such as CRs or LFs between jobs are dropped without a report.
    if (job->kind == PrinterJobKind::Other && job->blank && job->fault.empty()) return;
    PrinterJob out;
    out.kind = job->kind;
    out.ok = job->ok;
    out.bytes = job->bytes;
    out.fault = std::move(job->fault);
    if (job->kind == PrinterJobKind::Other && out.fault.empty()) {
        std::string sample;
        // Shows up to 12 bytes in hex, followed by " ..." when the job held more.
        for (auto b : job->sample) sample += fmt::format(" {:02X}", b);
        out.fault = fmt::format("neither a download nor a clear; it begins{}{}", sample,
                                job->bytes > std::int64_t(job->sample.size()) ? " ..." : "");
    }
    if (job->decoder) out.download = std::move(job->decoder->Result());
    // The received bytes go out only with a job that checked out.
    if (out.ok) out.stream = std::move(job->stream);
    onJob_(std::move(out));
}

}  // namespace tavelin
