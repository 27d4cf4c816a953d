// 1 MB into a pseudo-terminal with a fast reader: through WriteByte, as the download sends to
// serial and parallel ports, and through 1000-byte WriteBuffers, as it sends to USB.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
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

// A pty whose master side is read as fast as it fills.
class DrainedPty {
  public:
    DrainedPty() {
        char name[256] = {};
        openpty(&master_, &slave_, name, nullptr, nullptr);
        path_ = name;
        reader_ = std::thread([this] {
            std::vector<char> buffer(65536);
            while (!stop_) {
                pollfd p{master_, POLLIN, 0};
                if (poll(&p, 1, 20) > 0 && read(master_, buffer.data(), buffer.size()) > 0)
                    continue;
            }
        });
    }
    ~DrainedPty() {
        stop_ = true;
        reader_.join();
        close(slave_);
        close(master_);
    }
    const std::string& path() const { return path_; }

  private:
    int master_ = -1;
    int slave_ = -1;
    std::string path_;
    std::atomic<bool> stop_{false};
    std::thread reader_;
};

template <bool ByByte>
void BM_MegabyteIntoPty(benchmark::State& state) {
    DrainedPty pty;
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
