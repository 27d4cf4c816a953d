// The decoder reads whatever a capture holds, as `inspect` does.
#include <cstddef>
#include <cstdint>

#include "stream/stream_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto decoded = tavelin::DecodeDownloadStream({data, size});
    if (decoded.Ok() && !decoded.HeaderRead) __builtin_trap();  // a stream without a header
    return 0;
}
