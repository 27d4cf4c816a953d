/*
 * Frames a font image as the printer's download stream. The stream is two carriage returns, a
 * header line, each full kBlockSize block XORed with its own check byte and followed by that byte,
 * the shorter tail treated the same way, and finally the end command line. DownloadStreamLength
 * counts these bytes without sending them. SendFontImage sends them through a CountingSink, stops
 * at the first byte the port refuses and reports how many went out.
 */
#include "download_framing.h"

#include <fmt/format.h>

#include <array>
#include <stdexcept>

#include "charset_profiles.h"

namespace tavelin {

// XOR of all the bytes; an empty span gives 0. For example, {0x12, 0x34} gives 0x26.
std::uint8_t CheckByteOf(std::span<const std::uint8_t> bytes) {
    std::uint8_t c = 0;
    for (auto b : bytes) c ^= b;
    return c;
}

std::string FormatHeaderLine(const FrameFields& fields, std::int32_t imageLength) {
    // A letter that names no character set throws before anything is formatted.
    auto name = HeaderNameByLetter(fields.Letter);
    if (!name)
        throw std::invalid_argument(
            fmt::format("no character set has the header letter '{}'", fields.Letter));
    std::array<char, 64> line{};
    // format_to_n reports the full length it would have needed, so comparing that with 64 detects
    // a header that was cut short. The cell size appears twice, as width and height.
    auto end = fmt::format_to_n(line.data(), line.size(), "~{},{},{},{},{},{},{}\r", fields.Letter,
                                fields.FontId, *name, fields.CellSize, fields.CellSize,
                                fields.DoubleByteLength, imageLength);
    if (end.size > line.size())
        throw std::invalid_argument("the download header does not fit its 64-byte line");
    return std::string(line.data(), end.size);
}

// With two full blocks and a 10-byte tail, the count is 2 + header + 2*(kBlockSize+1) + 10 + 1 +
// the end line. The tail's check byte is always counted, even when the tail is empty.
std::int64_t DownloadStreamLength(const FrameFields& fields, std::int64_t imageLength) {
    auto header = FormatHeaderLine(fields, static_cast<std::int32_t>(imageLength));
    std::int64_t blocks = imageLength / kBlockSize;
    return 2 + std::int64_t(header.size()) + blocks * (kBlockSize + 1) + imageLength % kBlockSize +
           1 + LineLength(kEndCommand);
}

namespace {

bool SendXored(CountingSink& out, std::span<const std::uint8_t> bytes, std::uint8_t c) {
    for (auto b : bytes)
        if (!out.Byte(static_cast<std::uint8_t>(b ^ c))) return false;
    return true;
}

}  // namespace

SendResult SendFontImage(ByteSinkRef port, std::span<std::uint8_t> image, const FrameFields& fields,
                         Gauge& gauge, const BlockInOneWrite& blockInOneWrite) {
    // The header travels the lengths as 32-bit numbers; every image is far below that.
    const auto length = static_cast<std::int32_t>(image.size());
    const std::string header = FormatHeaderLine(fields, length);  // may throw: before any byte
    const std::int32_t blocks = length / kBlockSize;
    const std::int32_t tail = length % kBlockSize;

    SendResult result;
    result.TotalBytes = DownloadStreamLength(fields, length);
    CountingSink out(port);
    // Every exit, success included, reads the byte count from the sink, so BytesSent matches what
    // the port accepted.
    auto stopped = [&] {
        result.BytesSent = out.Sent();
        return result;
    };

    if (!out.Byte(kCarriageReturn) || !out.Byte(kCarriageReturn)) return stopped();
    gauge.SetMaxValue(blocks);
    gauge.SetMinValue(0);
    gauge.SetProgress(0);
    // A copy the port may read from: the header is never transformed.
    std::array<std::uint8_t, 64> line{};
    std::copy(header.begin(), header.end(), line.begin());
    if (!out.Buffer(line.data(), static_cast<int>(header.size()))) return stopped();

    for (std::int32_t k = 0; k < blocks; ++k) {
        auto block = image.subspan(std::size_t(k) * kBlockSize, kBlockSize);
        const std::uint8_t c = CheckByteOf(block);
        // The check byte is taken before the XOR. This path changes the caller's image in place,
        // so afterwards it no longer holds the plain bytes.
        if (blockInOneWrite && blockInOneWrite()) {
            for (auto& b : block) b ^= c;
            if (!out.Buffer(block.data(), kBlockSize)) return stopped();
        } else if (!SendXored(out, block, c)) {
            return stopped();
        }
        gauge.AddProgress();
        if (!out.Byte(c)) return stopped();
    }

    // An empty tail still sends its check byte, which is 0.
    auto rest = image.subspan(std::size_t(blocks) * kBlockSize, std::size_t(tail));
    const std::uint8_t c = CheckByteOf(rest);
    if (!SendXored(out, rest, c) || !out.Byte(c)) return stopped();
    gauge.AddProgress();
    // The end line's result is not checked; BytesSent still counts whatever went out.
    out.Line(kEndCommand);
    return stopped();
}

}  // namespace tavelin
