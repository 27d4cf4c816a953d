/*
 * Builds the download stream that carries a font image to the printer, and predicts its size and
 * progress. FormatHeaderLine is the one source of the header, so DownloadStreamLength,
 * GaugeStepsTaken and SendFontImage all count the same bytes, and the length formula must stay in
 * step with the writes SendFontImage makes. Each 1000-byte block, and the shorter tail, is sent
 * XORed with its own check byte, and that check byte follows it. Every write is attempted even
 * after one is refused. LongestDownloadStreamLength runs the length formula over every profile and
 * cell size.
 */
#include "stream/download_framing.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <stdexcept>

#include "profiles/charset_profiles.h"
#include "profiles/image_layout.h"

namespace tavelin {

// XORs all the bytes together, starting from zero. An empty span gives 00, which is the check byte
// sent for the empty tail of an image whose length is a multiple of 1000.
std::uint8_t CheckByteOf(std::span<const std::uint8_t> bytes) {
    std::uint8_t c = 0;
    for (auto b : bytes) c ^= b;
    return c;
}

std::string FormatHeaderLine(const FrameFields& fields, std::int32_t imageLength) {
    auto name = HeaderNameByLetter(fields.Letter);
    if (!name)
        throw std::invalid_argument(
            fmt::format("no character set has the header letter '{}'", fields.Letter));
    std::array<char, kHeaderLineLimit> line{};
    // format_to_n writes at most the buffer's size but reports the length the whole line would
    // have had, so an overflow shows up as a size above the limit instead of a silently cut
    // header. The cell size goes out twice, as the width and as the height.
    auto end = fmt::format_to_n(line.data(), line.size(), "~{},{},{},{},{},{},{}\r", fields.Letter,
                                fields.FontId, *name, fields.CellSize, fields.CellSize,
                                fields.DoubleByteLength, imageLength);
    if (end.size > line.size())
        throw std::invalid_argument(
            fmt::format("the download header does not fit its {}-byte line", kHeaderLineLimit));
    return std::string(line.data(), end.size);
}

// Adds up the two lead-in CRs, the header, each full block with its check byte (1001 bytes), the
// tail, the tail's check byte and the end command line. For 2500 bytes this is 2 + header + 2 ×
// 1001 + 500 + 1 + the end line.
std::int64_t DownloadStreamLength(const FrameFields& fields, std::int64_t imageLength) {
    auto header = FormatHeaderLine(fields, static_cast<std::int32_t>(imageLength));
    std::int64_t blocks = imageLength / kBlockSize;
    return 2 + std::int64_t(header.size()) + blocks * (kBlockSize + 1) + imageLength % kBlockSize +
           1 + LineLength(kEndCommand);
}

int GaugeStepsTaken(const FrameFields& fields, std::int32_t imageLength, std::int64_t taken) {
    const std::int64_t lead = 2 + std::int64_t(FormatHeaderLine(fields, imageLength).size());
    const std::int32_t blocks = imageLength / kBlockSize;
    // The gauge is full only once every byte, the end command too, was taken.
    if (taken >= DownloadStreamLength(fields, imageLength)) return blocks + 1;
    // Before the first image byte no step counts. An image shorter than one block gets no step at
    // all until the whole stream was taken.
    if (taken < lead || blocks == 0) return 0;
    // Steps are counted from the first image byte, one per 1001 bytes, and capped at blocks - 1.
    // So neither the last block's step nor the tail's is given before the length test above
    // passes: with 3 blocks, just past the third block whole is 3 but 2 is returned.
    const std::int64_t whole = (taken - lead) / (kBlockSize + 1);
    return static_cast<int>(std::min<std::int64_t>(whole, blocks - 1));
}

std::int64_t LongestDownloadStreamLength() {
    std::int64_t longest = 0;
    // kLastFontId is the largest font ID, so it has the most digits of any. That makes each header
    // as long as its profile and cell size allow.
    for (const auto& profile : Profiles)
        for (const int cell : kCellSizes) {
            const auto layout = ImageLayoutOf(profile, cell);
            const FrameFields fields{profile.Letter, kLastFontId, cell,
                                     std::int32_t(layout.DoubleByteLength)};
            longest = std::max(longest, DownloadStreamLength(fields, layout.ImageLength));
        }
    return longest;
}

namespace {

void SendXored(CountingSink& out, std::span<const std::uint8_t> bytes, std::uint8_t c) {
    for (auto b : bytes) out.Byte(static_cast<std::uint8_t>(b ^ c));
}

}  // namespace

SendResult SendFontImage(ByteSinkRef port, std::span<std::uint8_t> image, const FrameFields& fields,
                         Gauge& gauge, const BlockInOneWrite& blockInOneWrite,
                         const BytesTaken& taken) {
    // The header travels the lengths as 32-bit numbers; every image is far below that.
    const auto length = static_cast<std::int32_t>(image.size());
    const std::string header = FormatHeaderLine(fields, length);  // may throw: before any byte
    const std::int32_t blocks = length / kBlockSize;
    const std::int32_t tail = length % kBlockSize;

    SendResult result;
    result.TotalBytes = DownloadStreamLength(fields, length);
    // A write that gives up is not the end: the port keeps its bytes and sends them in order
    // when the printer takes more, so every write is attempted and the port judges at the end.
    CountingSink out(port);
    // Runs after each part. Given `taken`, the gauge is set from what the port has actually taken;
    // without it, the gauge moves one step per part written.
    const auto step = [&] {
        if (taken)
            gauge.SetProgress(GaugeStepsTaken(fields, length, taken()));
        else
            gauge.AddProgress();
    };
    out.Byte(kCarriageReturn);
    out.Byte(kCarriageReturn);
    gauge.SetMaxValue(blocks);
    gauge.SetMinValue(0);
    gauge.SetProgress(0);
    // A copy the port may read from: the header is never transformed.
    std::array<std::uint8_t, kHeaderLineLimit> line{};
    std::copy(header.begin(), header.end(), line.begin());
    out.Buffer(line.data(), static_cast<int>(header.size()));

    for (std::int32_t k = 0; k < blocks; ++k) {
        auto block = image.subspan(std::size_t(k) * kBlockSize, kBlockSize);
        const std::uint8_t c = CheckByteOf(block);
        // The one-write path changes the caller's image, leaving those bytes XORed afterwards. The
        // byte-by-byte path leaves the image as it was.
        if (blockInOneWrite && blockInOneWrite()) {
            for (auto& b : block) b ^= c;
            out.Buffer(block.data(), kBlockSize);
        } else {
            SendXored(out, block, c);
        }
        // The check byte goes after the part it XORed. The decoder XORs the part back with it and
        // then tests it against the restored bytes.
        out.Byte(c);
        step();
    }

    // When the length is a multiple of 1000 the tail is empty, yet its check byte 00 and a gauge
    // step still go out.
    auto rest = image.subspan(std::size_t(blocks) * kBlockSize, std::size_t(tail));
    const std::uint8_t c = CheckByteOf(rest);
    SendXored(out, rest, c);
    out.Byte(c);
    step();
    out.Line(kEndCommand);
    // Only bytes of writes that went out are counted here; refused writes are counted apart.
    result.BytesSent = out.Sent();
    result.RefusedWrites = out.Refused();
    return result;
}

}  // namespace tavelin
