/*
 * Reads a named input whole into memory after checking its kind and size. It accepts only a
 * regular file or, when the limits allow pipes, a FIFO. Each refusal is a FileError naming the
 * path, with words from the helpers here or from FileErrorReason. The name is checked with stat
 * first, and the opened descriptor is then compared with it, so a name that changed between the
 * two calls is reported instead of read.
 */
#include "io/input_file.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "io/io_error.h"
#include "io/path_links.h"

namespace tavelin {

namespace {

class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

  private:
    int fd_;
};

std::string KindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISFIFO(mode)) return "a pipe (FIFO)";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

std::string TooLarge(const InputLimits& limits) {
    return "is larger than any " + limits.what + " this program reads (" +
           std::to_string(limits.maxBytes) + " bytes): is it the right file?";
}

std::string FormatSeconds(int ms) {
    // Gives whole seconds and tenths, and drops a zero tenth: 800 gives "0.8", 2000 gives "2", and
    // 1250 gives "1.2".
    auto text = std::to_string(ms / 1000) + "." + std::to_string(ms % 1000 / 100);
    return text.ends_with(".0") ? text.substr(0, text.size() - 2) : text;
}

}  // namespace

std::vector<std::uint8_t> ReadInputFile(const std::string& path, const InputLimits& limits) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) throw FileError(errno, path, FileErrorReason(errno));
    const bool pipe = S_ISFIFO(st.st_mode) && limits.pipes;
    // A pipe named through /proc (/dev/stdin, <(...)) was made with its writer; a named FIFO
    // may have none, and then nothing would ever arrive.
    const bool named = pipe && !ResolveSafely(path).procLink;
    if (!S_ISREG(st.st_mode) && !pipe)
        throw FileError(S_ISDIR(st.st_mode) ? EISDIR : EINVAL, path,
                        "is " + KindOf(st.st_mode) + ", not a " + limits.what);
    // Only a regular file has a size to check before opening. A pipe is checked against the limit
    // while it is read, in the loop below.
    if (S_ISREG(st.st_mode) && static_cast<std::uint64_t>(st.st_size) > limits.maxBytes)
        throw FileError(EFBIG, path, TooLarge(limits));

    // O_NONBLOCK: whatever the name leads to now, open() cannot wait for a writer.
    Descriptor fd(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0) throw FileError(errno, path, FileErrorReason(errno));
    struct stat opened {};
    // Only the file-type bits are compared. If the name now leads to another kind of node than the
    // first stat saw, the checks made above no longer hold.
    if (fstat(fd.get(), &opened) != 0 || (opened.st_mode & S_IFMT) != (st.st_mode & S_IFMT))
        throw FileError(EAGAIN, path, "changed while it was opened; try again");

    if (named) {
        // A FIFO nobody has opened for writing never signals; one with a writer soon does.
        pollfd p{fd.get(), POLLIN, 0};
        int n;
        // The poll is repeated when a signal interrupts it. After that, n is 0 on timeout, and
        // positive once data or a hang-up arrives.
        while ((n = poll(&p, 1, limits.firstBytesWaitMs)) < 0 && errno == EINTR) {
        }
        if (n == 0)
            throw FileError(ETIMEDOUT, path,
                            "is a pipe (FIFO) that no program wrote to within " +
                                FormatSeconds(limits.firstBytesWaitMs) +
                                " s: start the program that writes it first");
    }
    // The descriptor goes back to blocking reads for any pipe, so read() waits for the writer's
    // next bytes instead of failing with EAGAIN.
    if (pipe) fcntl(fd.get(), F_SETFL, fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);

    std::vector<std::uint8_t> bytes;
    // For a regular file, reserving the size seen at open avoids growing the buffer again and
    // again. A pipe's size is unknown, so it starts empty.
    const std::uint64_t expected = S_ISREG(st.st_mode) ? std::uint64_t(opened.st_size) : 0;
    bytes.reserve(expected);
    std::uint8_t chunk[65536];
    for (;;) {
        const ssize_t n = read(fd.get(), chunk, sizeof chunk);
        if (n < 0 && (errno == EINTR)) continue;
        if (n < 0) throw FileError(errno, path, FileErrorReason(errno));
        if (n == 0) break;
        // The limit is checked before appending, so no more than maxBytes are ever held. With a
        // 100-byte limit, 96 bytes held and a 5-byte chunk, the read stops.
        if (bytes.size() + std::size_t(n) > limits.maxBytes)
            throw FileError(EFBIG, path, TooLarge(limits));
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    // A regular file whose length differs from its size at open was written to meanwhile, so its
    // bytes may be a mix of old and new.
    if (S_ISREG(st.st_mode) && bytes.size() != expected)
        throw FileError(EAGAIN, path,
                        "changed while it was read (" + std::to_string(expected) +
                            " bytes when opened, " + std::to_string(bytes.size()) +
                            " read): try again once it is complete");
    return bytes;
}

}  // namespace tavelin
