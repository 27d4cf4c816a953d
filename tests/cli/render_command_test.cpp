/*
 * Runs `render` in-process through RunRender, which puts the subcommand first, with a fresh
 * temporary directory per test from the fixture. The tests check the written image's size against
 * the lengths printed on stdout and the plain progress on stderr. They also cover the substitution
 * of a missing Windows face, styles, and refusal of a font whose character set differs from the
 * profile's. Usage errors must give exit 2, and an unwritable output must give exit 1.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "run_cli.h"
#include "temp_dir.h"

namespace tavelin::cli {
namespace {

namespace fs = std::filesystem;

struct Run {
    int code;
    std::string out, err;
};

Run RunRender(std::vector<std::string> args) {
    args.insert(args.begin(), "render");
    auto run = testing::RunTavelin(args);
    return {run.exitCode, run.out, run.err};
}

class RenderCommand : public ::testing::Test {
  protected:
    std::string Path(const char* name) const { return (dir_ / name).string(); }
    testing::TempDir dir_;
};

TEST_F(RenderCommand, WritesTheImageAndItsSheetAndReportsTheLengths) {
    auto image = Path("korean.img"), sheet = Path("korean.png");
    auto run = RunRender({"--charset", "korean", "--size", "16", "--font", "Unifont", "--output",
                          image, "--preview", sheet});
    ASSERT_EQ(run.code, 0) << run.err;
    // 279744 double-byte bytes are 8742 glyphs of 32 bytes at 16 dots. 128 single-byte glyphs of
    // 16 bytes add 2048, making 281792, and 8742 + 128 gives the 8870 glyphs of the progress line.
    EXPECT_EQ(fs::file_size(image), 281792u);
    EXPECT_NE(run.out.find("double-byte length: 279744 bytes"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("total length: 281792 bytes"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("codes without a glyph: "), std::string::npos) << run.out;
    std::ifstream png(sheet, std::ios::binary);
    char magic[8] = {};
    png.read(magic, 8);
    // Bytes 1 to 3 of the PNG signature spell PNG.
    EXPECT_EQ(std::string(magic + 1, 3), "PNG");
    // Progress for a log: plain lines up to every glyph of the image.
    EXPECT_NE(run.err.find("100%\n"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(" done: 8870 glyphs in "), std::string::npos) << run.err;
    // RunTavelin passes non-terminal streams, so progress must come as whole lines without
    // carriage returns.
    EXPECT_EQ(run.err.find('\r'), std::string::npos);
}

TEST_F(RenderCommand, DefaultsTo24DotsAndTakesStylesAndAWindowsFaceName) {
    auto run = RunRender({"--charset", "big5", "--font", "MingLiU", "--output", Path("24.img")});
    ASSERT_EQ(run.code, 0) << run.err;
    // At the default 24 dots each Big5 glyph takes 72 bytes: 13659 of them make 983448 bytes, and
    // 128 single-byte glyphs of 48 bytes add 6144, giving 989592.
    EXPECT_EQ(fs::file_size(Path("24.img")), 989592u);
    EXPECT_NE(run.err.find("MingLiU is not installed here; using AR PL UMing TW"),
              std::string::npos);
    EXPECT_NE(run.out.find("AR PL UMing TW (big5)"), std::string::npos) << run.out;

    auto plain = Path("plain.img"), styled = Path("styled.img");
    run = RunRender(
        {"--charset", "big5", "--size", "16", "--font", "AR PL UMing TW", "--output", plain});
    ASSERT_EQ(run.code, 0) << run.err;
    run = RunRender({"--charset", "big5", "--size", "16", "--font", "AR PL UMing TW", "--style",
                     "bold,underline", "--output", styled});
    ASSERT_EQ(run.code, 0) << run.err;
    // 439136 is 437088 double-byte bytes plus 2048 single-byte bytes at 16 dots; the plain image
    // must still differ from it byte for byte.
    EXPECT_EQ(fs::file_size(styled), 439136u);
    std::ifstream a(plain, std::ios::binary), b(styled, std::ios::binary);
    EXPECT_NE(std::string(std::istreambuf_iterator<char>(a), {}),
              std::string(std::istreambuf_iterator<char>(b), {}));
}

TEST_F(RenderCommand, RefusesAFontOfAnotherCharacterSetWithTheProfilesText) {
    auto run = RunRender({"--charset", "big5", "--font", "IPAMincho", "--output", Path("x.img")});
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.err.find("The character set of the font [IPAMincho] is not the Traditional "
                           "Chinese"),
              std::string::npos)
        << run.err;
    // A script the font has but the profile does not accept
    run = RunRender({"--charset", "gb", "--font", "AR PL UMing CN", "--script", "big5", "--output",
                     Path("x.img")});
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.err.find("[AR PL UMing CN] is not the Simplified Chinese"), std::string::npos);
    // Refused before anything is written, so no output file appears.
    EXPECT_FALSE(fs::exists(Path("x.img")));
}

TEST_F(RenderCommand, UnknownFamiliesUnreadableFilesAndBadArgumentsAreUsageErrors) {
    struct Case {
        std::vector<std::string> args;
        std::string said;
    };
    std::string notFont = Path("not-a-font.ttf");
    std::ofstream(notFont) << "no font";
    // Each case must give exit 2 and name what was wrong; size 20 is rejected, and the last case
    // leaves out --output.
    const Case cases[] = {
        {{"--charset", "gb", "--font", "No Such Sans", "--output", Path("x")}, "\"No Such Sans\""},
        {{"--charset", "gb", "--font", notFont, "--output", Path("x")}, notFont},
        {{"--charset", "gb", "--font", Path("missing.otf"), "--output", Path("x")}, "missing.otf"},
        {{"--charset", "gb", "--font", "IPAMincho", "--script", "big5", "--output", Path("x")},
         "has no big5 script; it has: shiftjis, western"},
        {{"--charset", "gb", "--size", "20", "--font", "Unifont", "--output", Path("x")}, "--size"},
        {{"--charset", "thai", "--font", "Unifont", "--output", Path("x")}, "--charset"},
        {{"--charset", "gb", "--font", "Unifont", "--style", "shadow", "--output", Path("x")},
         "--style"},
        {{"--charset", "gb", "--font", "Unifont"}, "--output"},
    };
    for (const auto& c : cases) {
        auto run = RunRender(c.args);
        EXPECT_EQ(run.code, 2) << c.said;
        EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
    }
}

TEST_F(RenderCommand, AnOutputThatCannotBeWrittenFailsBeforeRendering) {
    auto run =
        RunRender({"--charset", "gb", "--font", "Unifont", "--output", Path("no-dir/x.img")});
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.err.find("no-dir/x.img"), std::string::npos);
    // With no 100% line, the output failure came before rendering ran to its end.
    EXPECT_EQ(run.err.find("100%"), std::string::npos);
}

}  // namespace
}  // namespace tavelin::cli
