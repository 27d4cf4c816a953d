/*
 * Checks how font files are opened through OpenFontSource, LoadFontSource and OpenedFace. Anything
 * that is not a regular file is refused quickly, and the error names its path. A face whose file
 * shrinks makes glyph loads fail, and CheckUnchanged then throws FontError instead of the process
 * crashing. A source loaded whole is the one later opens return, and it keeps drawing after the
 * file on disk is cut short.
 */
#include "font/font_source.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>

#include "font/font_error.h"
#include "font/freetype_util.h"
#include "temp_dir.h"

namespace tavelin {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// Tests that need a real font skip when this Unifont file is absent.
const fs::path kUnifont = "/usr/share/fonts/opentype/unifont/unifont.otf";

TEST(FontSource, WhatIsNoRegularFileIsRefusedBeforeItIsRead) {
    TempDir dir;
    const auto fifo = dir / "font.ttf";
    // The FIFO carries a font extension, so nothing in its name shows that it is not a regular
    // file.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Three kinds that are not regular files: a FIFO, a directory, and a device that yields zeros
    // without end.
    for (const fs::path& path : {fifo, dir.path(), fs::path("/dev/zero")}) {
        SCOPED_TRACE(path);
        // Opening a FIFO for reading would wait for a writer for ever.
        const auto start = std::chrono::steady_clock::now();
        for (auto open : {&OpenFontSource, &LoadFontSource}) {
            try {
                open(path);
                ADD_FAILURE() << "opened";
            } catch (const FontError& e) {
                // The refusal must name the path it refused.
                EXPECT_NE(std::string(e.what()).find(path.string()), std::string::npos) << e.what();
            }
        }
        // Both opens together must finish within five seconds, so neither may block on the FIFO or
        // keep reading /dev/zero.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    }
}

TEST(FontSource, AFaceWhoseFileShrinksSaysSoInsteadOfCrashing) {
    if (!fs::exists(kUnifont)) GTEST_SKIP() << kUnifont << " is not installed";
    TempDir dir;
    const auto font = dir / "font.otf";
    fs::copy_file(kUnifont, font);
    OpenedFace face(font, 0, font.string());
    EXPECT_NO_THROW(face.CheckUnchanged());
    // Cutting the file to a third leaves most glyph data past its new end.
    fs::resize_file(font, fs::file_size(font) / 3);
    // Glyphs from all over the file; a bare memory map would end the process with SIGBUS here.
    int failed = 0;
    // Codes 0x4E00 to 0x9F00 in steps of 0x100 give 82 ideographs spread across the file.
    for (char32_t ch = 0x4E00; ch < 0x9FA0; ch += 0x100)
        failed += FT_Load_Char(face.get(), ch, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0;
    // At least one load must come back as a FreeType error rather than a read past the end.
    EXPECT_GT(failed, 0);
    EXPECT_THROW(face.CheckUnchanged(), FontError);
}

TEST(FontSource, ARenderDrawsFromItsOwnCopy) {
    if (!fs::exists(kUnifont)) GTEST_SKIP() << kUnifont << " is not installed";
    TempDir dir;
    const auto font = dir / "font.otf";
    fs::copy_file(kUnifont, font);
    // LoadFontSource holds the whole file in memory, so Data() is non-null.
    auto whole = LoadFontSource(font);
    ASSERT_NE(whole->Data(), nullptr);
    // The open after the load returns that same shared source.
    EXPECT_EQ(OpenFontSource(font), whole);  // the faces of a render share it
    // After this the disk file holds only 1000 bytes.
    fs::resize_file(font, 1000);
    OpenedFace face(font, 0, font.string());
    // U+9F98 lies far past byte 1000, so it can only render from the copy in memory.
    EXPECT_EQ(FT_Load_Char(face.get(), 0x9F98, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO), 0);
}

}  // namespace
}  // namespace tavelin
