/*
 * Draws a font image as a palette PNG sheet. MakeLayout turns a profile and cell size into a list
 * of horizontal bands: one per lead of each double-byte pass, a gap between passes and before the
 * single-byte rows, then one band per 32 drawn single-byte codes. Each band remembers where its
 * glyphs start in the image. PaintRow finds the band a pixel row falls in and paints rules, the
 * hex label and the scaled dots into one row of palette indexes, and WritePng streams those rows
 * through libpng to the file descriptor. WriteGlyphSheet checks the scale and the image length
 * first, and commits the output file only after the PNG was written whole.
 */
#include "stream/glyph_sheet.h"

#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <vector>

#include "io/io_error.h"
#include "io/output_file.h"
#include "profiles/glyph_order.h"
#include "profiles/image_layout.h"

namespace tavelin {

namespace {

// The values are palette indexes. WritePng's palette lists white, black, grey and blue in this
// order, and its 2-bit depth holds exactly these four.
enum Colour : std::uint8_t { kPaper = 0, kInk = 1, kRule = 2, kLabel = 3 };

// 3 x 5 dot hex digits for the row labels, one row of three bits per entry.
constexpr std::array<std::array<std::uint8_t, 5>, 16> kDigits = {{
    {7, 5, 5, 5, 7},
    {2, 6, 2, 2, 7},
    {7, 1, 7, 4, 7},
    {7, 1, 7, 1, 7},
    {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7},
    {7, 4, 7, 5, 7},
    {7, 1, 1, 1, 1},
    {7, 5, 7, 5, 7},
    {7, 5, 7, 1, 7},
    {2, 5, 7, 5, 5},
    {6, 5, 6, 5, 6},
    {3, 4, 4, 4, 3},
    {6, 5, 5, 5, 6},
    {7, 4, 7, 4, 7},
    {7, 4, 7, 4, 4},
}};

constexpr int kSingleBytePerRow = 32;

// A horizontal strip of the sheet: a row of cells, or the space between two passes.
struct Band {
    int label = -1;  // first byte of the row; -1 for a gap
    std::size_t offset = 0;
    // count is the number of glyphs in the band. cellWidth is in dots: the full width for
    // double-byte rows, the half width for single-byte ones. offset is where the band's first
    // glyph starts in the image.
    int count = 0;
    int cellWidth = 0;
};

struct Layout {
    std::vector<Band> bands;
    int cellSize, scale, labelWidth, width, height;
    // A gap is three dots high. A cell row is its dots plus one pixel for the rule across its top,
    // so with scale 2 and cell 24 a row band is 49 pixels.
    int BandHeight(const Band& b) const { return b.label < 0 ? 3 * scale : cellSize * scale + 1; }
};

Layout MakeLayout(const CharsetProfile& profile, int n, int scale) {
    const ImageLayout image = ImageLayoutOf(profile, n);
    // The label column holds two hex digits of four dots each (three and a space) plus two dots of
    // margin, at twice the dot scale. That is 20 dots, or 40 pixels at scale 2.
    Layout layout{{}, n, scale, (2 * 4 + 2) * 2 * scale, 0, 0};
    int columns = kSingleBytePerRow;
    for (std::size_t i = 0; i < image.Passes().size(); ++i) {
        const GlyphPass& pass = profile.Passes()[i];
        const PassLayout& at = image.Passes()[i];
        // A gap band goes before every pass but the first. The gap pushed after the loop separates
        // the last pass from the single-byte rows.
        if (!layout.bands.empty()) layout.bands.push_back({});
        // columns ends up as the widest double-byte row, or 32 if no row is wider.
        columns = std::max(columns, at.TrailsPerLead);
        // Each lead gets one band holding all TrailsPerLead trails at the full cell width,
        // LeadBytes further into the image than the previous lead's band.
        for (int k = 0; k < at.Leads; ++k)
            layout.bands.push_back({pass.LeadFirst + k,
                                    static_cast<std::size_t>(at.Offset + k * at.LeadBytes),
                                    at.TrailsPerLead, image.FullWidth});
    }
    layout.bands.push_back({});
    // Single-byte glyphs follow the double-byte part of the image, HalfGlyphBytes each, in code
    // order.
    auto offset = static_cast<std::size_t>(image.DoubleByteLength);
    int drawn = 0;
    for (int code = 0; code <= LastSingleByteCode(profile.SingleBytePass); ++code) {
        if (!LoopDrawsCode(profile.SingleBytePass, code)) continue;
        // A new row starts with every 32nd drawn code and is labelled with that code. Codes the
        // loop skips take neither a cell nor image bytes.
        if (drawn % kSingleBytePerRow == 0)
            layout.bands.push_back({code, offset, 0, image.HalfWidth});
        ++layout.bands.back().count;
        offset += static_cast<std::size_t>(image.HalfGlyphBytes);
        ++drawn;
    }
    // Each cell takes its scaled dots plus a one-pixel rule on its left. The one pixel added to
    // the width is the rule to the right of the widest row.
    int widest = std::max(columns * (image.FullWidth * scale + 1),
                          kSingleBytePerRow * (image.HalfWidth * scale + 1));
    layout.width = layout.labelWidth + widest + 1;
    layout.height = 1;  // the closing rule
    for (const auto& b : layout.bands) layout.height += layout.BandHeight(b);
    return layout;
}

// Label digits are drawn at twice the dot scale, a digit dot of space above them.
void PaintLabel(const Layout& layout, int value, int inBand, std::uint8_t* row) {
    int s = 2 * layout.scale;
    // Row 0 of a band is its rule and the next s rows are space, so digit row 0 starts at inBand =
    // s + 1. With scale 2 (s = 4), inBand 5 to 8 is digit row 0, and rows from 25 on draw nothing.
    int digitRow = (inBand - 1) / s - 1;
    if (digitRow < 0 || digitRow >= 5) return;
    for (int d = 0; d < 2; ++d) {
        // d = 0 takes the high nibble and d = 1 the low one, so label 0x4A draws 4, then A.
        int nibble = (value >> (4 * (1 - d))) & 0xF;
        for (int bit = 0; bit < 3; ++bit) {
            if (!((kDigits[static_cast<std::size_t>(nibble)][static_cast<std::size_t>(digitRow)] >>
                   (2 - bit)) &
                  1))
                continue;
            // Leaves one digit dot of margin, then four dot columns per digit, the fourth of them
            // blank.
            int x = s + (d * 4 + bit) * s;
            std::fill(row + x, row + x + s, kLabel);
        }
    }
}

// One row of pixels of the sheet.
void PaintRow(const Layout& layout, std::span<const std::uint8_t> image, int y, std::uint8_t* row) {
    std::fill(row, row + layout.width, kPaper);
    const Band* band = nullptr;
    int top = 0;
    // Bands are searched from the top for every row, adding heights until y falls inside one.
    for (const auto& b : layout.bands) {
        int h = layout.BandHeight(b);
        if (y < top + h) {
            band = &b;
            break;
        }
        top += h;
    }
    if (!band) {  // the closing rule under the last row
        std::fill(row + layout.labelWidth, row + layout.width, kRule);
        return;
    }
    if (band->label < 0) return;
    // pitch is a cell's scaled width plus its left rule.
    int s = layout.scale, pitch = band->cellWidth * s + 1;
    int right = layout.labelWidth + band->count * pitch;
    int inBand = y - top;
    if (inBand == 0) {
        // The top rule spans only the band's own cells, up to and including the right rule at
        // `right`.
        std::fill(row + layout.labelWidth, row + right + 1, kRule);
        return;
    }
    int dotRow = (inBand - 1) / s;
    PaintLabel(layout, band->label, inBand, row);
    // Dots are packed eight to a byte, most significant bit first. A 24-dot row is 3 bytes, and
    // glyph i of the band starts i × rowBytes × cellSize bytes after the band's offset.
    int rowBytes = band->cellWidth / 8;
    auto glyphBytes = static_cast<std::size_t>(rowBytes * layout.cellSize);
    for (int i = 0; i < band->count; ++i) {
        int x = layout.labelWidth + i * pitch;
        row[x] = kRule;
        const std::uint8_t* dots = image.data() + band->offset +
                                   static_cast<std::size_t>(i) * glyphBytes +
                                   static_cast<std::size_t>(dotRow * rowBytes);
        for (int dx = 0; dx < band->cellWidth; ++dx)
            if ((dots[dx / 8] >> (7 - dx % 8)) & 1)
                std::fill(row + x + 1 + dx * s, row + x + 1 + (dx + 1) * s, kInk);
    }
    row[right] = kRule;
}

// libpng hands back the string pointer given when the struct was created, so the message is kept
// for the caller. The long jump returns to the setjmp in WritePng.
void OnPngError(png_structp png, png_const_charp message) {
    *static_cast<std::string*>(png_get_error_ptr(png)) = message;
    png_longjmp(png, 1);
}
// Warnings are dropped; they do not stop the write.
void OnPngWarning(png_structp, png_const_charp) {}

// libpng reports errors by a long jump, which must not cross C++ frames with destructors:
// this frame owns nothing but the PNG structures.
struct PngOutput {
    int fd;
    // Holds the errno of a failed write, so the caller can report the system's reason instead of
    // libpng's message. It stays 0 while every write succeeds.
    int error = 0;
};

// Owns nothing: libpng may jump out of it.
void WriteToFd(png_structp png, png_bytep data, png_size_t size) {
    auto* out = static_cast<PngOutput*>(png_get_io_ptr(png));
    // Loops over short writes and retries writes interrupted by a signal. A write that returns 0
    // counts as EIO, so the loop cannot spin.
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
// libpng needs a flush callback, but writes go straight to the descriptor, so there is nothing to
// flush.
void FlushNothing(png_structp) {}

bool WritePng(PngOutput* file, const Layout& layout, std::span<const std::uint8_t> image,
              std::uint8_t* row, std::string* error) {
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, error, OnPngError, OnPngWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    // setjmp returns nonzero when OnPngError jumps back here from any libpng call below. Both
    // structures are freed on that path.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, file, WriteToFd, FlushNothing);
    // A bit depth of 2 gives exactly four palette indexes.
    png_set_IHDR(png, info, static_cast<png_uint_32>(layout.width),
                 static_cast<png_uint_32>(layout.height), 2, PNG_COLOR_TYPE_PALETTE,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color palette[4] = {{255, 255, 255}, {0, 0, 0}, {200, 200, 210}, {30, 60, 160}};
    png_set_PLTE(png, info, palette, 4);
    png_write_info(png, info);
    // Rows are painted one byte per pixel, and packing has libpng squeeze them to two bits each.
    png_set_packing(png);
    png_set_compression_level(png, 3);  // a third of the default's time, a fifth larger
    // The same row buffer serves every row, so memory stays at one row whatever the height.
    for (int y = 0; y < layout.height; ++y) {
        PaintRow(layout, image, y, row);
        png_write_row(png, row);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

GlyphSheetSize GlyphSheetSizeOf(const CharsetProfile& profile, int cellSize,
                                const GlyphSheetOptions& options) {
    auto layout = MakeLayout(profile, cellSize, options.scale);
    return {layout.width, layout.height};
}

void WriteGlyphSheet(const std::string& path, std::span<const std::uint8_t> image,
                     const CharsetProfile& profile, int cellSize,
                     const GlyphSheetOptions& options) {
    if (options.scale < 1 || options.scale > 16)
        throw std::invalid_argument("a glyph sheet needs a scale of 1-16, not " +
                                    std::to_string(options.scale));
    auto need = ImageLayoutOf(profile, cellSize).ImageLength;  // refuses other cell sizes
    // This runs before the file is opened, so a short image or a bad scale leaves no file.
    if (static_cast<std::int64_t>(image.size()) < need)
        throw std::invalid_argument("the image holds " + std::to_string(image.size()) +
                                    " bytes; a " + std::string(profile.Name) + " " +
                                    std::to_string(cellSize) + "x" + std::to_string(cellSize) +
                                    " image holds " + std::to_string(need));
    Layout layout = MakeLayout(profile, cellSize, options.scale);
    try {
        OutputFile out(path);
        PngOutput file{out.Fd()};
        std::vector<std::uint8_t> row(static_cast<std::size_t>(layout.width));
        std::string error;
        // If file.error is set, a write failed and its errno is reported. Otherwise libpng failed,
        // and its message goes out under EIO.
        if (!WritePng(&file, layout, image, row.data(), &error))
            throw FileError(file.error != 0 ? file.error : EIO, path,
                            file.error != 0 ? FileErrorReason(file.error) : error);
        // Commit is reached only when the PNG was written whole; any throw above skips it.
        out.Commit();
    } catch (const FileError& e) {
        // A FileError from opening, writing or committing is rewrapped, so the caller gets a
        // std::runtime_error.
        throw std::runtime_error("cannot write the glyph sheet " + std::string(e.what()));
    }
}

}  // namespace tavelin
