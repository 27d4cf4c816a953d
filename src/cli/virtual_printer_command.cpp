/*
 * Implements the inspect subcommand. It reads a captured download stream from a file or a pipe, up
 * to a size limit, and decodes it as the printer would. It prints the header fields and either a
 * clean result or the offset and reason of the first fault. Optionally it draws a glyph sheet from
 * whatever image bytes were recovered. An unreadable input gives kExitUsage; a faulty stream or a
 * failed sheet gives kExitFailed.
 */
#include <fmt/format.h>
#include <CLI/CLI.hpp>

#include <ostream>

#include "cli/cli_context.h"
#include "io/input_file.h"
#include "io/io_error.h"
#include "profiles/image_layout.h"
#include "stream/download_framing.h"
#include "stream/glyph_sheet.h"
#include "stream/stream_decoder.h"

namespace tavelin::cli {

namespace {

// 64 KiB.
constexpr std::uint64_t kCaptureMargin = 64 * 1024;

struct InspectOptions {
    std::string stream;
    std::string png;
};

// Prints nothing when the header was not read. The total splits into TotalLength / kBlockSize full
// blocks and a TotalLength % kBlockSize tail.
void Report(const DecodedStream& d, std::ostream& out) {
    if (d.HeaderRead) {
        out << fmt::format("character set   {} (letter {})\n", d.Profile->Name, d.Letter);
        out << fmt::format("font ID         {}\n", d.FontId);
        out << fmt::format("cell            {}x{}\n", d.CellWidth, d.CellHeight);
        out << fmt::format("double-byte     {} bytes\n", d.DoubleByteLength);
        out << fmt::format("total           {} bytes: {} blocks of {} and a {}-byte tail\n",
                           d.TotalLength, d.TotalLength / kBlockSize, kBlockSize,
                           d.TotalLength % kBlockSize);
    }
}

// The glyphs as the printer would store them; what never arrived shows blank.
bool WriteSheet(const DecodedStream& d, const std::string& path, CliContext& ctx) {
    if (!d.CellIsPrinters()) {
        ctx.err << fmt::format(
            "tavelin-cli inspect: no glyph sheet: the header names no cell to "
            "draw\n");
        return false;
    }
    const int cell = static_cast<int>(d.CellWidth);
    // The image is copied so it can be resized to the full layout length: a short image is padded
    // with zero bytes, and a longer one is cut.
    std::vector<std::uint8_t> image(d.Image.Bytes().begin(), d.Image.Bytes().end());
    image.resize(std::size_t(ImageLayoutOf(*d.Profile, cell).ImageLength));
    try {
        WriteGlyphSheet(path, image, *d.Profile, cell);
    } catch (const std::exception& e) {
        ctx.err << "tavelin-cli inspect: " << e.what() << "\n";
        return false;
    }
    ctx.out << fmt::format("glyph sheet written to {}\n", path);
    return true;
}

int Inspect(const InspectOptions& opt, CliContext& ctx) {
    std::vector<std::uint8_t> bytes;
    try {
        // Room beyond the longest stream for what a capture may hold around it.
        bytes = ReadInputFile(
            opt.stream, {.maxBytes = std::uint64_t(LongestDownloadStreamLength()) + kCaptureMargin,
                         .what = "captured download stream",
                         .pipes = true});
    } catch (const FileError& e) {
        ctx.err << fmt::format("tavelin-cli inspect: {}\n", e.what());
        return kExitUsage;
    }
    // Decoding runs on whatever was read, so a cut-off capture still reports its header and the
    // blocks before the fault.
    const DecodedStream d = DecodeDownloadStream(bytes);
    ctx.out << fmt::format("{}: {} bytes\n", opt.stream, bytes.size());
    Report(d, ctx.out);
    if (d.Ok()) {
        ctx.out << fmt::format("all {} blocks and the tail check out; the stream ends with ~X5\n",
                               d.BlockCount);
    } else {
        ctx.out << fmt::format("fault at byte {}: {}\n", d.Fault->Offset, d.Fault->What);
        // A block count exists only once the header was read.
        if (d.HeaderRead)
            ctx.out << fmt::format("{} of {} blocks checked out before it\n", d.BlocksChecked,
                                   d.BlockCount);
    }
    // The sheet is attempted even for a faulty stream. A failed sheet makes the result kExitFailed
    // even when the stream checked out.
    if (!opt.png.empty() && !WriteSheet(d, opt.png, ctx)) return kExitFailed;
    return d.Ok() ? kExitOk : kExitFailed;
}

}  // namespace

void AddInspectCommand(CLI::App& app, CliContext& ctx) {
    auto opt = std::make_shared<InspectOptions>();
    auto* sub = app.add_subcommand(
        "inspect", "Read a captured download stream as the printer would and report on it");
    sub->add_option("STREAM", opt->stream, "The captured bytes (a file: port's file)")->required();
    sub->add_option("--png", opt->png, "Write a sheet of the glyphs the stream carries");
    sub->callback([opt, &ctx] { ctx.exitCode = Inspect(*opt, ctx); });
}

}  // namespace tavelin::cli
