#include "stream/png_writer.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace tavelin {

namespace {

void OnPngError(png_structp png, png_const_charp message) {
    *static_cast<std::string*>(png_get_error_ptr(png)) = message;
    png_longjmp(png, 1);
}
void OnPngWarning(png_structp, png_const_charp) {}

struct Picture {
    int width, height;
    std::span<const PaletteColour> palette;
    const PaintPngRow& paintRow;
};

// libpng reports errors by a long jump, which must not cross C++ frames with destructors:
// this frame owns nothing but the PNG structures.
bool WritePng(std::FILE* file, const Picture& picture, std::uint8_t* row, std::string* error) {
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, error, OnPngError, OnPngWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width),
                 static_cast<png_uint_32>(picture.height), 2, PNG_COLOR_TYPE_PALETTE,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color palette[4] = {};
    for (std::size_t i = 0; i < picture.palette.size() && i < 4; ++i)
        palette[i] = {picture.palette[i].red, picture.palette[i].green, picture.palette[i].blue};
    png_set_PLTE(png, info, palette,
                 static_cast<int>(std::min<std::size_t>(picture.palette.size(), 4)));
    png_write_info(png, info);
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
    if (width <= 0 || height <= 0 || palette.empty() || palette.size() > 4)
        throw fail("a picture needs a size and one to four colours");
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) throw fail(std::strerror(errno));
    std::vector<std::uint8_t> row(static_cast<std::size_t>(width));
    std::string error;
    bool written = WritePng(file, {width, height, palette, paintRow}, row.data(), &error);
    bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        const std::string reason = error.empty() ? std::strerror(errno) : error;
        std::remove(path.c_str());
        throw fail(reason);
    }
}

}  // namespace tavelin
