// Framing and reading back a Big5 24x24 download: the work the computer does per stream,
// apart from the port's own waits.
#include <benchmark/benchmark.h>

#include <vector>

#include "profiles/charset_profiles.h"
#include "profiles/image_layout.h"
#include "stream/download_framing.h"
#include "stream/stream_decoder.h"

namespace tavelin {
namespace {

// Takes bytes as a port would and keeps only their count.
struct NullPort {
    std::size_t bytes = 0;
    bool WriteByte(std::uint8_t) { return ++bytes, true; }
    bool WriteBuffer(const std::uint8_t*, int n) { return bytes += std::size_t(n), true; }
    // Adds 2 for the line ending, the same CR LF that Capture below appends, so both ports count
    // one stream alike.
    bool WriteLine(const char* text) { return bytes += std::string_view(text).size() + 2, true; }
};

// Index 0 is the Big5 profile, the first in the command line's profile order.
const CharsetProfile& kBig5 = ProfileByIndex(0);

// Sized from the 24-dot layout and filled with a fixed pattern, so every run frames the same
// bytes.
std::vector<std::uint8_t> Image() {
    std::vector<std::uint8_t> image(std::size_t(ImageLayoutOf(kBig5, 24).ImageLength));
    for (std::size_t i = 0; i < image.size(); ++i) image[i] = std::uint8_t(i * 131 + i / 977);
    return image;
}

// Takes its last field from the same 24-dot layout as Image, so the frame's stated length agrees
// with the image sent.
const FrameFields kFields{'C', 1, 24, std::int32_t(ImageLayoutOf(kBig5, 24).DoubleByteLength)};

void BM_SendFontImage(benchmark::State& state) {
    // Arg(0) and Arg(1) run once each; the callback hands this flag to SendFontImage, and the
    // label names which way the blocks went.
    const bool oneWritePerBlock = state.range(0) != 0;
    auto image = Image();
    Gauge gauge;
    for (auto _ : state) {
        NullPort port;
        auto result = SendFontImage(port, image, kFields, gauge, [&] { return oneWritePerBlock; });
        benchmark::DoNotOptimize(result);
    }
    // Throughput counts image bytes, not the framed stream, so both runs compare on the same
    // figure.
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(image.size()));
    state.SetLabel(oneWritePerBlock ? "a buffer per block (USB)" : "byte by byte");
}
BENCHMARK(BM_SendFontImage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_DecodeDownloadStream(benchmark::State& state) {
    auto image = Image();
    struct Capture {
        std::vector<std::uint8_t> all;
        bool WriteByte(std::uint8_t b) { return all.push_back(b), true; }
        bool WriteBuffer(const std::uint8_t* p, int n) {
            return all.insert(all.end(), p, p + n), true;
        }
        bool WriteLine(const char* text) {
            std::string_view t(text);
            all.insert(all.end(), t.begin(), t.end());
            all.insert(all.end(), {0x0D, 0x0A});
            return true;
        }
    } capture;
    Gauge gauge;
    // Framed once before timing, with an empty callback, so the loop times only the decoding.
    SendFontImage(capture, image, kFields, gauge, {});
    for (auto _ : state) {
        auto decoded = DecodeDownloadStream(capture.all);
        benchmark::DoNotOptimize(decoded.Image.Data());
    }
    // Here the rate counts every framed byte, headers and line ends included.
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(capture.all.size()));
}
BENCHMARK(BM_DecodeDownloadStream)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tavelin

BENCHMARK_MAIN();
