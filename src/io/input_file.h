#pragma once
// An input by name, read whole within limits and without hanging: a regular file, or (when
// asked for) a pipe some program writes into. A folder, a device or a FIFO nobody writes to
// is refused at once, and nothing larger than the limit is read.
#include <cstdint>
#include <string>
#include <vector>

namespace tavelin {

struct InputLimits {
    std::uint64_t maxBytes;     // more than this is refused
    std::string what = "file";  // what the input should be, for messages: "font file"
    bool pipes = false;         // a FIFO or pipe is read too
    // How long a named FIFO may stay silent: one with no writer never says so.
    int firstBytesWaitMs = 800;
};

// Throws FileError naming `path`.
std::vector<std::uint8_t> ReadInputFile(const std::string& path, const InputLimits& limits);

}  // namespace tavelin
