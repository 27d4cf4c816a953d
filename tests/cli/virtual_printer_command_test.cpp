#include <gtest/gtest.h>

#include "memory_sink.h"
#include "profiles/charset_profiles.h"
#include "profiles/image_layout.h"
#include "run_cli.h"
#include "stream/download_framing.h"
#include "temp_dir.h"

namespace tavelin {
namespace {

using testing::RunTavelin;

std::vector<std::uint8_t> Korean16Stream() {
    const auto& p = ProfileByIndex(3);
    auto image = testing::PatternImage(std::size_t(ImageLayoutOf(p, 16).ImageLength));
    testing::MemorySink sink;
    Gauge gauge;
    SendFontImage(sink, image,
                  {p.Letter, 4, 16, std::int32_t(ImageLayoutOf(p, 16).DoubleByteLength)}, gauge,
                  {});
    return sink.bytes;
}

void WriteBytes(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes) {
    testing::WriteText(file, std::string(bytes.begin(), bytes.end()));
}

TEST(InspectCommand, ReportsTheHeaderAndThatEveryBlockChecksOut) {
    testing::TempDir dir;
    WriteBytes(dir / "korean.bin", Korean16Stream());
    auto run = RunTavelin({"inspect", (dir / "korean.bin").string()});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("KS X 1001 (letter F)"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("font ID         4"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("cell            16x16"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("all 281 blocks and the tail check out"), std::string::npos) << run.out;
}

TEST(InspectCommand, AnInvalidStreamNamesTheFaultAndFails) {
    testing::TempDir dir;
    auto stream = Korean16Stream();
    stream.resize(stream.size() / 2);
    WriteBytes(dir / "cut.bin", stream);
    auto run = RunTavelin({"inspect", (dir / "cut.bin").string()});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.out.find("fault at byte " + std::to_string(stream.size())), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("the stream ends inside block"), std::string::npos) << run.out;
}

TEST(InspectCommand, AMissingFileIsAUsageError) {
    testing::TempDir dir;
    EXPECT_EQ(RunTavelin({"inspect", (dir / "nothing.bin").string()}).exitCode, 2);
}

}  // namespace
}  // namespace tavelin
