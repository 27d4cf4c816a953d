// tavelin-cli check with the fonts installed here: the report of what a face lacks, what the
// cell cuts and what comes out empty, as text and as JSON, and its exit codes.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "damaged_font.h"
#include "font/font_lookup.h"
#include "run_cli.h"
#include "temp_dir.h"

namespace tavelin {
namespace {

using testing::RunTavelin;
using Json = nlohmann::ordered_json;

Json CheckJson(const std::vector<std::string>& extra, int wantExit) {
    std::vector<std::string> args = {"check", "--json"};
    args.insert(args.end(), extra.begin(), extra.end());
    const auto run = RunTavelin(args);
    EXPECT_EQ(run.exitCode, wantExit) << run.err;
    return Json::parse(run.out);
}

bool Lists(const Json& list, const std::string& code) {
    for (const auto& entry : list)
        if (entry["code"] == code) return true;
    return false;
}

TEST(CheckCommand, UMingForBig5LacksOnlyAFewAmongThemA1C3) {
    const Json report =
        CheckJson({"--charset", "big5", "--size", "24", "--font", "AR PL UMing TW"}, 0);
    std::vector<std::string> keys;
    for (const auto& [key, value] : report.items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"charset", "size", "font", "codes", "unassigned",
                                              "missing", "clipped", "empty"}));
    EXPECT_EQ(report["charset"], "big5");
    EXPECT_EQ(report["size"], 24);
    EXPECT_EQ(report["font"], "AR PL UMing TW");
    EXPECT_EQ(report["codes"], 13659 + 128);
    EXPECT_EQ(report["unassigned"], 62 + 94);  // and the user-defined row C6A1-C6FE
    EXPECT_EQ(report["missing"], Json::array({Json{{"code", "A1C3"}, {"unicode", "U+FFE3"}}}));
    // The ideographic space A140 is blank by design, not an empty glyph.
    EXPECT_FALSE(Lists(report["empty"], "A140"));
    EXPECT_TRUE(report["empty"].empty()) << report["empty"].dump();
}

TEST(CheckCommand, FacesThatLackOnePercentOrMoreExitWithOne) {
    const Json undotum = CheckJson({"--charset", "big5", "--size", "16", "--font", "UnDotum"}, 1);
    EXPECT_GT(undotum["missing"].size(), 8000u);  // thousands: 8,900 here

    testing::TempDir dir;
    const std::string damaged = test::CopyWithZeroedCmap(LocateFont("IPAMincho").path, dir.path());
    const Json broken = CheckJson({"--charset", "japanese", "--size", "16", "--font", damaged}, 1);
    // Every character of the set: 11,532 codes less the unassigned and the controls.
    EXPECT_EQ(broken["missing"].size(), 11532u - broken["unassigned"].get<unsigned>() - 33u);
    EXPECT_TRUE(broken["clipped"].empty());
}

TEST(CheckCommand, CountsTheInkACellCutsOnEachSide) {
    // IPAMincho draws the fullwidth macron 8150 above a 24-dot cell, 22 dots of it.
    const Json report =
        CheckJson({"--charset", "japanese", "--size", "24", "--font", "IPAMincho"}, 0);
    ASSERT_EQ(report["clipped"].size(), 3u);
    EXPECT_EQ(report["clipped"][0],
              (Json{{"code", "8150"},
                    {"unicode", "U+FFE3"},
                    {"lost", {{"top", 22}, {"bottom", 0}, {"left", 0}, {"right", 0}}}}));
    EXPECT_TRUE(Lists(report["empty"], "8150"));
}

TEST(CheckCommand, PlainTextIsASummaryWithTheFirstCodes) {
    const auto run =
        RunTavelin({"check", "--charset", "big5", "--size", "24", "--font", "AR PL UMing TW"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("lacking: 1 (0.01 %): A1C3 (U+FFE3)\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("156 codes unassigned"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("cut by the cell: "), std::string::npos) << run.out;
    // Progress went to stderr, as plain lines for a log.
    EXPECT_NE(run.err.find("Checking done"), std::string::npos) << run.err;
}

TEST(CheckCommand, UsageErrorsExitWithTwoAndAFaceOfAnotherSetWithOne) {
    EXPECT_EQ(RunTavelin({"check", "--charset", "big5", "--font", "No Such Family"}).exitCode, 2);
    EXPECT_EQ(RunTavelin({"check", "--charset", "big5"}).exitCode, 2);
    EXPECT_EQ(
        RunTavelin({"check", "--charset", "big5", "--size", "20", "--font", "Unifont"}).exitCode,
        2);
    const auto refused = RunTavelin({"check", "--charset", "big5", "--font", "IPAMincho"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.err.rfind("The character set of the font [IPAMincho] is not the "
                                "Traditional Chinese\nFaces here that serve Big5: AR PL UMing TW",
                                0),
              0u)
        << refused.err;
}

}  // namespace
}  // namespace tavelin
