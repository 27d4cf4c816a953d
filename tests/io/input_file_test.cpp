/*
 * Checks ReadInputFile against real paths in a temporary folder: a folder, /dev/zero, a FIFO, an
 * oversized file and a missing one. Each refusal must throw FileError whose text starts with the
 * path and a fixed reason, and must come back within seconds. Pipes are read only when the limits
 * allow them, and then to their end up to maxBytes.
 */
#include "io/input_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "io/io_error.h"
#include "temp_dir.h"

namespace tavelin {
namespace {

using testing::TempDir;
using testing::WriteText;

// Stream limits: 1000 bytes at most, called "stream" in messages, pipes allowed.
const InputLimits kStreams{.maxBytes = 1000, .what = "stream", .pipes = true};

TEST(InputFile, WhatIsNoFileIsRefusedAtOnce) {
    TempDir dir;
    const auto fifo = dir / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // One byte over the 1000-byte limit.
    WriteText(dir / "big.bin", std::string(1001, 'x'));
    struct Case {
        std::string path;
        InputLimits limits;
        const char* said;
    };
    // The FIFO appears twice: with pipes allowed it is waited on and refused when nobody writes;
    // with pipes not allowed it is refused by its type alone.
    const Case cases[] = {
        {dir.path(), kStreams, "is a folder, not a stream"},
        {"/dev/zero", kStreams, "is a device, not a stream"},
        {fifo, kStreams, "is a pipe (FIFO) that no program wrote to within 0.8 s"},
        {fifo, {.maxBytes = 1000, .what = "font file"}, "is a pipe (FIFO), not a font file"},
        {dir / "big.bin", kStreams, "is larger than any stream this program reads (1000 bytes)"},
        {dir / "none", kStreams, "does not exist"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // A hang here would never end; the FIFO is given 0.8 s.
        const auto start = std::chrono::steady_clock::now();
        try {
            ReadInputFile(c.path, c.limits);
            ADD_FAILURE() << "read";
        } catch (const FileError& e) {
            // find returning 0 means the message must begin with the path, a space and the reason.
            EXPECT_EQ(std::string(e.what()).find(c.path + " " + c.said), 0u) << e.what();
        }
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    }
}

TEST(InputFile, APipeIsReadToItsEndWithinTheLimit) {
    TempDir dir;
    const auto fifo = dir / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // 1000 is exactly the limit and is read whole; 1001 is one over and must throw.
    for (const std::size_t size : {std::size_t{1000}, std::size_t{1001}}) {
        // Each size gets its own writer thread, since its open does not return until ReadInputFile
        // opens the read side.
        std::thread writer([&] {
            const int fd = open(fifo.c_str(), O_WRONLY);  // waits for the reader
            const std::string bytes(size, 'y');
            if (fd >= 0) {
                [[maybe_unused]] auto n = write(fd, bytes.data(), bytes.size());
                close(fd);
            }
        });
        if (size <= kStreams.maxBytes) {
            EXPECT_EQ(ReadInputFile(fifo, kStreams).size(), size);
        } else {
            EXPECT_THROW(ReadInputFile(fifo, kStreams), FileError);
        }
        // Joined before the next size so two writers never share the FIFO.
        writer.join();
    }
}

}  // namespace
}  // namespace tavelin
