// `tavelin-cli check` against `tavelin-cli render` on the whole Big5 24x24 set of AR PL UMing
// TW, each run in-process as a user runs it, side by side. The fit report draws every glyph
// as the render does; what it adds (the character map, the notes per glyph, the report) should
// keep it within 1.2 times the render's time. Also the character map alone, which the chooser
// and the download ask at once.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "font/font_fit.h"

namespace {

using namespace tavelin;

int Run(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    std::istringstream in;
    return cli::RunCli(args, cli::CliStreams{out, err, in, false, false});
}

void BM_RenderCommand(benchmark::State& state) {
    const auto image = std::filesystem::temp_directory_path() / "tavelin-check-bench.bin";
    for (auto _ : state)
        if (Run({"render", "--charset", "big5", "--size", "24", "--font", "AR PL UMing TW",
                 "--output", image.string()}) != 0)
            state.SkipWithError("render failed");
    std::filesystem::remove(image);
}
BENCHMARK(BM_RenderCommand)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

void BM_CheckCommand(benchmark::State& state) {
    for (auto _ : state)
        if (Run({"check", "--json", "--charset", "big5", "--size", "24", "--font",
                 "AR PL UMing TW"}) != 0)
            state.SkipWithError("check failed");
}
BENCHMARK(BM_CheckCommand)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

void BM_CoverageFromTheCharacterMap(benchmark::State& state) {
    const ChosenFont font{"AR PL UMing TW", {}, CHINESEBIG5_CHARSET, 0};
    for (auto _ : state) benchmark::DoNotOptimize(MeasureCoverage(ProfileByIndex(0), font));
}
BENCHMARK(BM_CoverageFromTheCharacterMap)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
