/*
 * Tests that WriteOutputFile and OutputFile write a regular file aside and replace it only on
 * Commit, keeping its permissions and leaving no stray entries in its folder, while devices and a
 * FIFO with a reader are written in place and never replaced. Symbolic links in a sticky shared
 * folder are followed only when the current user owns them. Every refusal comes back as a
 * FileError whose code is an errno value and whose message says why. The helpers read files back,
 * list folder entries in sorted order, and plant links with a chosen owner.
 */
#include "io/output_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "io/io_error.h"
#include "temp_dir.h"

namespace tavelin {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::WriteText;

// Reads the whole file as bytes and returns them as a string, so contents compare directly with
// string literals.
std::string TextOf(const fs::path& file) {
    const auto bytes = testing::ReadBytes(file);
    return {bytes.begin(), bytes.end()};
}

constexpr uid_t kOtherUser = 65534;  // nobody

// Views the string's characters as bytes without copying; the span is valid only while the string
// lives, which holds for a temporary passed straight into a call such as Bytes("stream").
std::span<const std::uint8_t> Bytes(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Sorted because directory iteration order is unspecified; tests compare the list to prove no
// temporary file was left beside the target.
std::vector<std::string> Names(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// A shared folder as /tmp is: everyone may write, only owners may remove.
fs::path StickyFolder(const TempDir& dir) {
    const auto shared = dir / "shared";
    fs::create_directory(shared);
    // chmod after creating sets the sticky bit and full access for all, whatever the umask removed
    // at creation.
    chmod(shared.c_str(), 01777);
    return shared;
}

// lchown changes the owner of the link itself, not of its target; giving it to another uid needs
// root, hence the skip in the test below.
void Plant(const fs::path& link, const fs::path& target, uid_t owner) {
    fs::create_symlink(target, link);
    ASSERT_EQ(lchown(link.c_str(), owner, owner), 0) << "lchown " << link;
}

TEST(OutputFile, LinksAreFollowedOnlyWhenTheyBelongToUsOrRoot) {
    if (geteuid() != 0) GTEST_SKIP() << "giving a link to another user needs root";
    struct Case {
        const char* name;
        uid_t owner;
        bool throughFolder;  // the link names a folder on the way, not the file
        bool followed;
    };
    // Two cases use a link that is the output name itself, and two use a link to a folder on the
    // way to the file, each owned by another user or by us.
    const Case cases[] = {
        {"another user's link to a file", kOtherUser, false, false},
        {"another user's link to a folder", kOtherUser, true, false},
        {"our own link to a file", geteuid(), false, true},
        {"our own link to a folder", geteuid(), true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh temporary folder for each case, so no link or target carries over into the next
        // one.
        TempDir dir;
        const auto shared = StickyFolder(dir);
        const auto safe = dir / "safe";
        fs::create_directory(safe);
        const auto target = safe / "passwd";
        WriteText(target, "precious");
        fs::path name;
        if (c.throughFolder) {
            Plant(shared / "dir", safe, c.owner);
            name = shared / "dir" / "passwd";
        } else {
            Plant(shared / "font.bin", target, c.owner);
            name = shared / "font.bin";
        }
        if (c.followed) {
            WriteOutputFile(name, Bytes("stream"));
            EXPECT_EQ(TextOf(target), "stream");
            // The link must still be a link afterwards: the bytes went through it rather than
            // replacing it with a regular file.
            EXPECT_TRUE(fs::is_symlink(c.throughFolder ? shared / "dir" : name));
        } else {
            try {
                WriteOutputFile(name, Bytes("stream"));
                ADD_FAILURE() << "the link was followed";
            } catch (const FileError& e) {
                // The refusal is EACCES, and the message carries the uid that kOtherUser holds.
                EXPECT_EQ(e.code().value(), EACCES);
                EXPECT_NE(std::string(e.what()).find("belongs to another user (uid 65534)"),
                          std::string::npos)
                    << e.what();
            }
            EXPECT_EQ(TextOf(target), "precious");
        }
        // In every case the target's folder holds only the target, so no temporary file was made
        // or left next to it.
        EXPECT_EQ(Names(safe), std::vector<std::string>{"passwd"});
    }
}

TEST(OutputFile, ARegularFileIsReplacedOnlyWhenCommitted) {
    TempDir dir;
    const auto file = dir / "font.bin";
    WriteText(file, "old stream");
    // A permission other than the default, so the check after Commit shows the replacement copied
    // it.
    chmod(file.c_str(), 0640);
    {
        OutputFile out(file);
        // A regular file is not written in place: bytes go to a separate file until Commit.
        EXPECT_FALSE(out.InPlace());
        out.Write(Bytes("new"));
        EXPECT_EQ(TextOf(file), "old stream");
        // Dropped without Commit: as if the program had failed half-way.
    }
    EXPECT_EQ(TextOf(file), "old stream");
    // Dropping the uncommitted writer also removed its temporary file.
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"font.bin"});

    OutputFile out(file);
    out.Write(Bytes("new stream"));
    out.Commit();
    EXPECT_EQ(TextOf(file), "new stream");
    EXPECT_EQ(fs::status(file).permissions(), fs::perms(0640));
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"font.bin"});
}

TEST(OutputFile, ANewFileTakesTheUsualPermissions) {
    TempDir dir;
    // Fixing the umask at 022 makes the result predictable: 0666 with 022 masked out gives the
    // 0644 checked below. The old mask is restored so other tests are unaffected.
    const mode_t mask = umask(022);
    WriteOutputFile(dir / "new.bin", Bytes("x"));
    umask(mask);
    EXPECT_EQ(fs::status(dir / "new.bin").permissions(), fs::perms(0644));
}

TEST(OutputFile, DevicesAreWrittenInPlaceAndNeverReplaced) {
    {
        // A character device is written in place, and Commit must not try to replace it.
        OutputFile out("/dev/null");
        EXPECT_TRUE(out.InPlace());
        out.Write(Bytes("gone"));
        out.Commit();
    }
    try {
        // Every write to /dev/full fails with ENOSPC, so the error must surface from
        // WriteOutputFile with its own message.
        WriteOutputFile("/dev/full", Bytes("no room"));
        ADD_FAILURE() << "/dev/full took the bytes";
    } catch (const FileError& e) {
        EXPECT_EQ(e.code().value(), ENOSPC);
        EXPECT_EQ(std::string(e.what()), "/dev/full is full");
    }
    struct stat st {};
    // After the failed write, /dev/full is still a character device, not a regular file left in
    // its place.
    ASSERT_EQ(stat("/dev/full", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
}

TEST(OutputFile, WhatCannotBeWrittenSaysWhy) {
    TempDir dir;
    const auto fifo = dir / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        fs::path path;
        int error;
        const char* said;
    };
    // Each path fails in the constructor with its own errno and words; the FIFO has no reader, so
    // opening must fail with ENXIO rather than wait for one.
    const Case cases[] = {
        {fifo, ENXIO, "is a pipe (FIFO) that no program is reading"},
        {dir.path(), EISDIR, "is a folder, not a file"},
        {dir / "no/such/out.bin", ENOENT, "cannot be created: its folder does not exist"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        try {
            OutputFile out(c.path);
            ADD_FAILURE() << "opened";
        } catch (const FileError& e) {
            EXPECT_EQ(e.code().value(), c.error);
            EXPECT_NE(std::string(e.what()).find(c.said), std::string::npos) << e.what();
        }
    }
    // Failed opens left nothing behind in the folder.
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"fifo"});
}

TEST(OutputFile, AFifoWithAReaderIsWrittenInPlace) {
    TempDir dir;
    const auto fifo = dir / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Opened non-blocking so this open does not wait for a writer; it must exist before the write
    // so the FIFO has a reader.
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    WriteOutputFile(fifo, Bytes("stream"));
    char got[16] = {};
    // Six bytes is the length of "stream", so the whole payload passed through the pipe.
    EXPECT_EQ(read(reader, got, sizeof got), 6);
    close(reader);
    EXPECT_EQ(std::string(got), "stream");
    // The FIFO is still a FIFO, not replaced by a regular file.
    EXPECT_EQ(fs::status(fifo).type(), fs::file_type::fifo);
}

}  // namespace
}  // namespace tavelin
