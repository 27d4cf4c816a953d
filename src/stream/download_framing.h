#pragma once
// How a font image travels to the printer: two CRs, a header line naming the character set,
// the font ID, the cell size and the lengths, the image in 1000-byte XOR blocks each with its
// check byte, the rest with its own check byte, and the end command "~X5".
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "profiles/gauge.h"
#include "stream/byte_sink.h"

namespace tavelin {

inline constexpr int kBlockSize = 1000;
inline constexpr std::uint8_t kCarriageReturn = 0x0D;
inline constexpr std::uint8_t kLineFeed = 0x0A;
inline constexpr const char* kEndCommand = "~X5";
// The printer's header buffer; the line's CR counts.
inline constexpr std::size_t kHeaderLineLimit = 64;

// What the header line says besides the image length.
struct FrameFields {
    char Letter;  // the profile's letter; selects the header name
    int FontId;   // kFirstFontId to kLastFontId
    int CellSize;
    std::int32_t DoubleByteLength;
};

// The header line with its CR, formatted into a buffer of the printer's header size.
// Throws std::invalid_argument for a letter no profile has or a line that does not fit.
std::string FormatHeaderLine(const FrameFields& fields, std::int32_t imageLength);

// Every byte of the stream for an image of this length.
std::int64_t DownloadStreamLength(const FrameFields& fields, std::int64_t imageLength);

// The longest stream any character set and cell size makes.
std::int64_t LongestDownloadStreamLength();

// Asked before each full block: true when the port takes a block as one buffer (the USB printer
// port); the block is then XORed in place in `image` and written with one WriteBuffer.
using BlockInOneWrite = std::function<bool()>;

// How many bytes of the stream the port has taken so far.
using BytesTaken = std::function<std::int64_t()>;

// Writes the whole download stream, attempting every write even after one gave up; the result
// counts the bytes of writes that succeeded and the writes refused. The gauge runs from 0 to
// the block count, one step per block and one for the tail: a step counts once its last byte
// was written, or, given `taken`, once the port took it.
SendResult SendFontImage(ByteSinkRef port, std::span<std::uint8_t> image, const FrameFields& fields,
                         Gauge& gauge, const BlockInOneWrite& blockInOneWrite,
                         const BytesTaken& taken = {});

// The gauge steps of SendFontImage whose every byte lies within the first `taken` bytes; the
// last step only once the port took the whole stream.
int GaugeStepsTaken(const FrameFields& fields, std::int32_t imageLength, std::int64_t taken);

// XOR of the bytes, from 00.
std::uint8_t CheckByteOf(std::span<const std::uint8_t> bytes);

}  // namespace tavelin
