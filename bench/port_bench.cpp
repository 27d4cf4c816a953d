// 1 MB into a pseudo-terminal with a fast reader: through WriteByte, as the download sends to
// serial and parallel ports, and through 1000-byte WriteBuffers, as it sends to USB. Then the CPU
// the writer spends per second of a transfer into a reader paced like a printer (60 kB/s, and
// 11.5 kB/s for 115200 baud): the waits block in the kernel, so it should stay near zero.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "port/printer_port.h"

namespace {

constexpr std::size_t kMegabyte = 1 << 20;

double CpuSeconds(int who) {
    rusage r{};
    getrusage(who, &r);
    return static_cast<double>(r.ru_utime.tv_sec + r.ru_stime.tv_sec) +
           static_cast<double>(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
}

// A pty whose master side is read at `bytesPerSecond` in 10 ms portions, or as fast as it fills
// with 0.
class PacedPty {
  public:
    explicit PacedPty(int bytesPerSecond = 0) {
        char name[256] = {};
        openpty(&master_, &slave_, name, nullptr, nullptr);
        path_ = name;
        if (bytesPerSecond == 0) {
            reader_ = std::thread([this] {
                std::vector<char> buffer(65536);
                while (!stop_) {
                    pollfd p{master_, POLLIN, 0};
                    if (poll(&p, 1, 20) > 0) (void)!read(master_, buffer.data(), buffer.size());
                }
            });
            return;
        }
        reader_ = std::thread([this, bytesPerSecond] {
            const auto portion = static_cast<std::size_t>(bytesPerSecond / 100);
            std::vector<char> buffer(portion);
            auto next = std::chrono::steady_clock::now();
            while (!stop_) {
                std::size_t got = 0;
                while (got < portion && !stop_) {
                    pollfd p{master_, POLLIN, 0};
                    if (poll(&p, 1, 20) <= 0) continue;
                    const auto n = read(master_, buffer.data(), portion - got);
                    if (n > 0) {
                        got += static_cast<std::size_t>(n);
                        consumed_ += static_cast<std::size_t>(n);
                    }
                }
                next += std::chrono::milliseconds(10);
                std::this_thread::sleep_until(next);
            }
        });
    }
    ~PacedPty() {
        stop_ = true;
        reader_.join();
        close(slave_);
        close(master_);
    }
    const std::string& path() const { return path_; }
    // Bytes the paced reader has taken.
    std::size_t consumed() const { return consumed_; }

  private:
    int master_ = -1;
    int slave_ = -1;
    std::string path_;
    std::atomic<bool> stop_{false};
    std::atomic<std::size_t> consumed_{0};
    std::thread reader_;
};

template <bool ByByte>
void BM_MegabyteIntoPty(benchmark::State& state) {
    PacedPty pty;
    tavelin::TCom com;
    if (!com.OpenTarget(pty.path(), tavelin::TCom::kDefaultTimeoutFactor)) {
        state.SkipWithError("cannot open the pty");
        return;
    }
    com.SetBaudRate(115200);
    std::vector<std::uint8_t> data(kMegabyte);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 7);

    const double threadCpu = CpuSeconds(RUSAGE_THREAD);
    const double processCpu = CpuSeconds(RUSAGE_SELF);
    for (auto _ : state) {
        if constexpr (ByByte) {
            for (auto b : data) com.WriteByte(b);
        } else {
            for (std::size_t at = 0; at < data.size(); at += 1000)
                com.WriteBuffer(data.data() + at,
                                static_cast<int>(std::min<std::size_t>(1000, data.size() - at)));
        }
        benchmark::DoNotOptimize(com.Finish());
    }
    const auto n = static_cast<double>(state.iterations());
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kMegabyte));
    state.counters["writer_cpu_s_per_MB"] = (CpuSeconds(RUSAGE_THREAD) - threadCpu) / n;
    state.counters["process_cpu_s_per_MB"] = (CpuSeconds(RUSAGE_SELF) - processCpu) / n;
    state.counters["polls_per_MB"] = static_cast<double>(com.Stats().polls) / n;
    if (com.FirstFailure()) state.SkipWithError(com.FirstFailure()->Describe().c_str());
}

// Three seconds of transfer byte by byte, as a serial download goes.
void BM_PacedReader(benchmark::State& state) {
    const int rate = static_cast<int>(state.range(0));
    PacedPty pty(rate);
    tavelin::TCom com;
    if (!com.OpenTarget(pty.path(), tavelin::TCom::kDefaultTimeoutFactor)) {
        state.SkipWithError("cannot open the pty");
        return;
    }
    com.SetBaudRate(115200);
    std::vector<std::uint8_t> data(static_cast<std::size_t>(rate) * 3);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 7);
    double cpu = 0;
    double wall = 0;
    std::size_t sent = 0;
    for (auto _ : state) {
        const double before = CpuSeconds(RUSAGE_THREAD);
        const auto start = std::chrono::steady_clock::now();
        for (auto b : data) com.WriteByte(b);
        benchmark::DoNotOptimize(com.Finish());
        // A pty cannot tell what its other side read: the transfer ends when the reader has all.
        sent += data.size();
        while (pty.consumed() < sent) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        cpu += CpuSeconds(RUSAGE_THREAD) - before;
    }
    state.counters["writer_cpu_s_per_s"] = cpu / wall;
    state.counters["bytes_per_s"] =
        static_cast<double>(data.size()) * static_cast<double>(state.iterations()) / wall;
    if (com.FirstFailure()) state.SkipWithError(com.FirstFailure()->Describe().c_str());
}

BENCHMARK(BM_PacedReader)
    ->Name("WriteByte_paced_pty")
    ->Arg(60'000)
    ->Arg(11'520)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK(BM_MegabyteIntoPty<true>)
    ->Name("WriteByte_1MB_pty")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_MegabyteIntoPty<false>)
    ->Name("WriteBuffer1000_1MB_pty")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
