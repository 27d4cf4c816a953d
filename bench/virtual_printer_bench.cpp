// The virtual printer reading what arrives, in the 64 KiB pieces it reads a connection in: a
// Big5 24x24 download, and junk that never becomes a job (refused at the longest stream, then
// ignored). The memory counter is the most any one reader held at once.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <vector>

#include "memory_sink.h"
#include "profiles/charset_profiles.h"
#include "profiles/image_layout.h"
#include "stream/download_framing.h"
#include "virtual_printer/printer_input.h"

namespace tavelin {
namespace {

constexpr std::size_t kPiece = 64 * 1024;

std::vector<std::uint8_t> Big5Stream() {
    const auto& big5 = ProfileByIndex(0);
    std::vector<std::uint8_t> image(std::size_t(ImageLayoutOf(big5, 24).ImageLength));
    for (std::size_t i = 0; i < image.size(); ++i) image[i] = std::uint8_t(i * 131 + i / 977);
    testing::MemorySink capture;
    Gauge gauge;
    SendFontImage(capture, image,
                  {'C', 1, 24, std::int32_t(ImageLayoutOf(big5, 24).DoubleByteLength)}, gauge, {});
    return capture.bytes;
}

std::size_t HeapInUse() {
    return mallinfo2().uordblks;
}

void Read(benchmark::State& state, const std::vector<std::uint8_t>& input, std::size_t rounds) {
    std::size_t jobs = 0, peak = 0;
    for (auto _ : state) {
        const auto base = HeapInUse();
        PrinterInput reader([&](PrinterJob&& job) {
            ++jobs;
            benchmark::DoNotOptimize(job.bytes);
        });
        for (std::size_t r = 0; r < rounds; ++r)
            for (std::size_t at = 0; at < input.size(); at += kPiece) {
                reader.Feed(std::span(input).subspan(at, std::min(kPiece, input.size() - at)));
                peak = std::max(peak, HeapInUse() - base);
            }
        reader.EndOfInput();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations() * rounds * input.size()));
    state.counters["jobs"] = double(jobs) / double(state.iterations());
    state.counters["peak_heap_MB"] = double(peak) / 1e6;
}

void BM_ReadDownload(benchmark::State& state) {
    Read(state, Big5Stream(), 1);
}
BENCHMARK(BM_ReadDownload)->Unit(benchmark::kMillisecond);

// 64 MB of junk per iteration, a fake header with huge lengths in every piece.
void BM_ReadJunk(benchmark::State& state) {
    std::vector<std::uint8_t> junk(kPiece);
    for (std::size_t i = 0; i < junk.size(); ++i) junk[i] = std::uint8_t(i * 131 % 251);
    const std::string_view header = "\r\r~C,1,\xC1\x63\xC5\xE9\xA4\xA4\xA4\xE5,24,24,9,99999999\r";
    std::copy(header.begin(), header.end(), junk.begin() + 500);
    Read(state, junk, 1024);
}
BENCHMARK(BM_ReadJunk)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tavelin

BENCHMARK_MAIN();
