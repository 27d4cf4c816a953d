#pragma once
// An output by name, written so that no name can hurt. What the name leads to decides how:
// - a device node, FIFO, socket or terminal, or an open file named through /proc
//   (/dev/stdout), is written in place, opened without blocking, never deleted or replaced;
// - a regular file, or a name not yet taken, is written to a new file of our own in the same
//   folder, with the final file's permissions, and put in its place only by Commit(), once it
//   is complete and on disk. Until then the old file stays as it was; an output that fails or
//   is dropped leaves nothing behind, and two writers of one name each leave a whole file;
// - a symbolic link is followed only when it belongs to the user running us or to root.
#include <cstdint>
#include <span>
#include <string>

namespace tavelin {

enum class OutputWrites {
    Blocking,     // Write() waits until the reader takes everything
    NonBlocking,  // the caller writes to Fd() and waits for room itself
};

class OutputFile {
  public:
    // Opens (or creates our own file for) `path`. Throws FileError naming `path`.
    explicit OutputFile(std::string path, OutputWrites writes = OutputWrites::Blocking);
    ~OutputFile();  // not committed: our file is removed, the old one is left as it was
    OutputFile(OutputFile&& other) noexcept;
    OutputFile& operator=(OutputFile&&) = delete;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    const std::string& Path() const { return path_; }
    // Written where it is: a device, FIFO, socket, terminal or /proc name.
    bool InPlace() const { return inPlace_; }
    int Fd() const { return fd_; }

    // Writes every byte. Throws FileError: EPIPE when the reader went away, ENOSPC, ...
    void Write(std::span<const std::uint8_t> bytes);
    // Hands the descriptor to the caller, who writes to it and gives it back to Commit.
    int ReleaseFd();
    // Syncs and closes the descriptor (ours, or `fd` once released) and checks both; a new file
    // then takes the final name. Throws FileError; the old file is then left as it was.
    void Commit(int fd = -1);

  private:
    void Discard() noexcept;
    // Gives our unnamed file a name of its own beside the final one; 0 or errno.
    int NameOurFile();

    std::string path_;       // as given, for messages
    std::string final_;      // where the links lead
    std::string temporary_;  // our own file's name while it has one
    bool inPlace_ = false;
    bool unnamed_ = false;  // our file has no name yet (O_TMPFILE)
    bool committed_ = false;
    int fd_ = -1;
};

// Writes `bytes` to `path` as an OutputFile and commits it. Throws FileError.
void WriteOutputFile(const std::string& path, std::span<const std::uint8_t> bytes);

}  // namespace tavelin
