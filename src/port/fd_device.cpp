/*
 * Implements FdDevice's output queue over a non-blocking descriptor reached through SysCalls.
 * Write either sends a large block straight on or appends to kept_. Push hands kept_ to the system
 * through Put, consuming it from keptHead_, and Keep compacts it lazily. Drain empties kept_ in
 * short pump-paced waits bounded by a stall limit, then defers to DrainBeyond. Fail drops
 * everything and marks the device broken.
 */
#include "port/fd_device.h"

#include <sys/ioctl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace tavelin {

namespace {

// Kept bytes are moved to the front once this many have gone out before them.
constexpr std::size_t kCompactAt = 64 * 1024;
// Slice of a drain wait between two message pumps.
constexpr int kDrainSliceMs = 10;

}  // namespace

FdDevice::FdDevice(SysCalls& sys, UniqueFd fd, std::string path)
    : sys_(sys), fd_(std::move(fd)), path_(std::move(path)) {}

ssize_t FdDevice::WriteSome(const std::uint8_t* data, std::size_t size) {
    return sys_.Write(fd_.get(), data, size);
}

// A broken device drops what it kept, so BytesKept() reads 0 and every later Write returns Failed
// at once.
void FdDevice::Fail(int error) {
    lastError_ = error;
    broken_ = true;
    kept_.clear();
    keptHead_ = 0;
}

// Retries EINTR and stops with a partial count when the system takes nothing more for now. Any
// other error marks the device broken, and taken_ counts only accepted bytes.
std::size_t FdDevice::Put(const std::uint8_t* data, std::size_t size) {
    std::size_t done = 0;
    while (done < size && !broken_) {
        const ssize_t n = WriteSome(data + done, size - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            taken_ += static_cast<std::uint64_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n == 0 || errno == EAGAIN || errno == EWOULDBLOCK) {
            break;  // full for now; the rest waits
        } else {
            Fail(errno);
        }
    }
    return done;
}

void FdDevice::Keep(const std::uint8_t* data, std::size_t size) {
    // Compacts only once 64 KiB have gone out and they make at least half the vector. A head of 70
    // KiB in 100 KiB compacts; a head of 70 KiB in 200 KiB does not.
    if (keptHead_ >= kCompactAt && keptHead_ * 2 >= kept_.size()) {
        kept_.erase(kept_.begin(), kept_.begin() + static_cast<std::ptrdiff_t>(keptHead_));
        keptHead_ = 0;
    }
    kept_.insert(kept_.end(), data, data + size);
}

void FdDevice::Push() {
    if (BytesKept() == 0) return;
    keptHead_ += Put(kept_.data() + keptHead_, BytesKept());
    if (keptHead_ == kept_.size()) {
        kept_.clear();
        keptHead_ = 0;
    }
}

WriteResult FdDevice::Write(std::span<const std::uint8_t> data) {
    if (broken_) return WriteResult::Failed;
    // With the default 4096-byte capacity, a 10000-byte write the system takes 6000 of keeps 4000
    // and returns Done. Had the system taken 3000, the 7000 kept would make it Pending.
    if (BytesKept() == 0 && data.size() >= capacity_) {
        // Large and nothing ahead of it: straight from the caller, keeping only the rest.
        const auto done = Put(data.data(), data.size());
        if (!broken_ && done < data.size()) Keep(data.data() + done, data.size() - done);
    } else {
        // Small writes only collect here; the 4096th one-byte write fills the queue and triggers
        // the push.
        Keep(data.data(), data.size());
        if (!HasRoom()) Push();
    }
    if (broken_) return WriteResult::Failed;
    return HasRoom() ? WriteResult::Done : WriteResult::Pending;
}

bool FdDevice::WaitWritable(int timeoutMs) {
    pollfd p{fd_.get(), POLLOUT, 0};
    const int n = sys_.Poll(&p, 1, timeoutMs);
    if (n < 0 && errno != EINTR) {
        Fail(errno);
        return false;
    }
    if (n > 0 && (p.revents & (POLLERR | POLLNVAL)) != 0 && (p.revents & POLLOUT) == 0) {
        // The write itself tells the reason; try it.
        Push();
    }
    return !broken_;
}

bool FdDevice::Completed() {
    if (!HasRoom()) Push();
    return !broken_ && HasRoom();
}

bool FdDevice::AwaitRoom(int timeoutMs) {
    if (Completed() || broken_) return !broken_;
    if (!WaitWritable(timeoutMs)) return false;
    return Completed();
}

bool FdDevice::Drain(int stallLimitMs, int stalledForMs, const Pump& pump) {
    // Backdating the start counts stall time already spent: a 5000 ms limit with 3000 ms stalled
    // gives up after 2000 more ms without progress.
    auto lastProgress = Clock::now() - std::chrono::milliseconds(stalledForMs);
    const auto limit = std::chrono::milliseconds(stallLimitMs);
    while (!broken_) {
        const auto before = BytesKept();
        Push();
        if (broken_) return false;
        if (BytesKept() == 0) break;
        if (BytesKept() < before) lastProgress = Clock::now();
        const auto left = limit - (Clock::now() - lastProgress);
        if (left <= Clock::duration::zero()) {
            lastError_ = ETIMEDOUT;
            return false;
        }
        // Rounding up keeps a sub-millisecond remainder from becoming a zero-length poll that
        // would not wait.
        const auto slice = std::min<long long>(
            kDrainSliceMs, std::chrono::ceil<std::chrono::milliseconds>(left).count());
        if (!WaitWritable(static_cast<int>(slice))) return false;
        if (pump && !pump()) return Stopped();
    }
    // lastProgress is passed on so the stall clock carries over into the subclass's wait.
    return !broken_ && DrainBeyond(stallLimitMs, lastProgress, pump);
}

bool FdDevice::WaitSystemQueueEmpties(int stallLimitMs, Clock::time_point since, const Pump& pump,
                                      const std::function<int()>& pendingError) {
    auto lastProgress = since;
    int last = -1;
    auto delivered = BytesDelivered();
    for (;;) {
        int queued = 0;
        // A descriptor that cannot report its queue ends the wait as done. pendingError is checked
        // every round before that, even when the queue is empty.
        const bool unknown = sys_.Ioctl(fd(), TIOCOUTQ, &queued) != 0;
        if (pendingError) {
            if (const int error = pendingError(); error != 0) {
                Note(error);
                return false;
            }
        }
        if (unknown || queued == 0) return true;
        const auto now = BytesDelivered();
        // The first round only records a baseline. After that, a shrinking queue or a change in
        // delivered bytes resets the stall clock.
        if (last >= 0 && (queued < last || now != delivered)) lastProgress = Clock::now();
        last = queued;
        delivered = now;
        if (Clock::now() - lastProgress > std::chrono::milliseconds(stallLimitMs)) {
            Note(ETIMEDOUT);
            return false;
        }
        sys_.Poll(nullptr, 0, kDrainSliceMs);
        if (pump && !pump()) return Stopped();
    }
}

}  // namespace tavelin
