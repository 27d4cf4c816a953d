/*
 * Writes a picture the caller paints as a 2-bit palette PNG. WritePalettePng checks the size and
 * palette, opens the output file and hands WritePng a Picture. WritePng asks paintRow for each row
 * from top to bottom, into one reused buffer, and feeds it to libpng, whose output goes through
 * WriteToFd to the descriptor. libpng errors long-jump back to WritePng, and a failed write leaves
 * its errno in PngOutput. The file is committed only after the last row and the PNG end were
 * written.
 */
#include "stream/png_writer.h"

#include <png.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <vector>

#include "io/io_error.h"
#include "io/output_file.h"

namespace tavelin {

namespace {

void OnPngError(png_structp png, png_const_charp message) {
    *static_cast<std::string*>(png_get_error_ptr(png)) = message;
    // Jumps back to the setjmp in WritePng, which frees the PNG structures and returns false.
    png_longjmp(png, 1);
}
void OnPngWarning(png_structp, png_const_charp) {}

struct PngOutput {
    int fd;
    // Holds the errno of the failed write; 0 as long as every write succeeded.
    int error = 0;
};

// Owns nothing: libpng may jump out of it.
void WriteToFd(png_structp png, png_bytep data, png_size_t size) {
    auto* out = static_cast<PngOutput*>(png_get_io_ptr(png));
    // Loops over short writes and retries a write interrupted by a signal. A write that returns 0
    // becomes EIO, so the loop cannot spin.
    while (size > 0) {
        const ssize_t n = ::write(out->fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            out->error = n < 0 ? errno : EIO;
            png_error(png, "write failed");
        }
        data += n;
        size -= static_cast<png_size_t>(n);
    }
}
void FlushNothing(png_structp) {}

struct Picture {
    int width, height;
    std::span<const PaletteColour> palette;
    // Held by reference, so a Picture must not outlive the call it was built for.
    const PaintPngRow& paintRow;
};

// libpng reports errors by a long jump, which must not cross C++ frames with destructors:
// this frame owns nothing but the PNG structures.
bool WritePng(PngOutput* file, const Picture& picture, std::uint8_t* row, std::string* error) {
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, error, OnPngError, OnPngWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, file, WriteToFd, FlushNothing);
    png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width),
                 static_cast<png_uint_32>(picture.height), 2, PNG_COLOR_TYPE_PALETTE,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color palette[4] = {};
    // At most four colours are copied. Entries past the palette size stay zero and are not
    // declared to libpng, since the count passed is the palette's size.
    for (std::size_t i = 0; i < picture.palette.size() && i < 4; ++i)
        palette[i] = {picture.palette[i].red, picture.palette[i].green, picture.palette[i].blue};
    png_set_PLTE(png, info, palette,
                 static_cast<int>(std::min<std::size_t>(picture.palette.size(), 4)));
    png_write_info(png, info);
    // paintRow fills one byte per pixel, and packing has libpng store each as two bits.
    png_set_packing(png);
    png_set_compression_level(png, 3);  // a third of the default's time, a fifth larger
    for (int y = 0; y < picture.height; ++y) {
        picture.paintRow(y, row);
        png_write_row(png, row);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

void WritePalettePng(const std::string& path, std::string_view what, int width, int height,
                     std::span<const PaletteColour> palette, const PaintPngRow& paintRow) {
    const auto fail = [&](const std::string& reason) {
        return std::runtime_error("cannot write the " + std::string(what) + " " + path + ": " +
                                  reason);
    };
    // Checked before the file is opened, so bad arguments leave no file. Four is the most colours
    // a 2-bit depth can index.
    if (width <= 0 || height <= 0 || palette.empty() || palette.size() > 4)
        throw fail("a picture needs a size and one to four colours");
    try {
        OutputFile out(path);
        PngOutput file{out.Fd()};
        std::vector<std::uint8_t> row(static_cast<std::size_t>(width));
        std::string error;
        // If file.error is set, a write failed and its errno is reported. Otherwise libpng's
        // message is used, which stays empty if the write struct could not even be created.
        if (!WritePng(&file, {width, height, palette, paintRow}, row.data(), &error))
            throw FileError(file.error != 0 ? file.error : EIO, path,
                            file.error != 0 ? FileErrorReason(file.error) : error);
        out.Commit();  // until here the old file, if any, stays as it was
    } catch (const FileError& e) {
        throw std::runtime_error("cannot write the " + std::string(what) + " " + e.what());
    }
}

}  // namespace tavelin
