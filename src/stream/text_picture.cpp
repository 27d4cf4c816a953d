/*
 * Draws lines of glyphs from a font image into a palette PNG, one pixel row at a time.
 * WriteTextPicture checks every glyph against the image, sizes the picture with TextPictureSizeOf,
 * then gives WritePalettePng a callback for each row. The callback blanks the row to paper, works
 * out which text line and which dot row of the cell the row falls in, and lets PaintLine spread
 * that dot row across the line's glyphs. Both sizing and painting take the margin from MarginOf,
 * so they always agree.
 */
#include "stream/text_picture.h"

#include <algorithm>
#include <stdexcept>

#include "stream/png_writer.h"

namespace tavelin {

namespace {

// These values index kPalette in WriteTextPicture, so their order must match it: white paper,
// black ink, grey frame.
enum Colour : std::uint8_t { kPaper = 0, kInk = 1, kFrame = 2 };

int MarginOf(const TextPictureOptions& options) {
    // A negative margin means two dots' worth: at scale 4 that is 8 pixels.
    return options.margin < 0 ? 2 * options.scale : options.margin;
}

// One pixel row of a line of glyphs; `dotRow` is the row within the cell.
void PaintLine(const PictureLine& line, std::span<const std::uint8_t> image, int cellSize,
               int dotRow, int scale, std::uint8_t* out) {
    for (const auto& g : line) {
        for (int dx = 0; dx < g.width; ++dx) {
            std::uint8_t colour = kPaper;
            if (g.offset) {
                // Each glyph row is packed into width/8 bytes, most significant bit leftmost. For
                // a 16-dot glyph, dot 10 of row 3 is bit 5 of the byte at offset+3*2+1.
                const auto rowBytes = static_cast<std::size_t>(g.width / 8);
                const auto byte =
                    image[*g.offset + std::size_t(dotRow) * rowBytes + std::size_t(dx / 8)];
                if ((byte >> (7 - dx % 8)) & 1) colour = kInk;
            } else {
                // A glyph with no offset gets a one-dot frame set one dot in from its cell, on
                // rows 1 and cellSize-2 and columns 1 and width-2.
                const bool edgeRow = dotRow == 1 || dotRow == cellSize - 2;
                const bool edgeColumn = dx == 1 || dx == g.width - 2;
                const bool inside =
                    dotRow >= 1 && dotRow <= cellSize - 2 && dx >= 1 && dx <= g.width - 2;
                if (inside && (edgeRow || edgeColumn)) colour = kFrame;
            }
            std::fill(out, out + scale, colour);
            out += scale;
        }
    }
}

}  // namespace

TextPictureSize TextPictureSizeOf(std::span<const PictureLine> lines, int cellSize,
                                  const TextPictureOptions& options) {
    int widest = 0;
    for (const auto& line : lines) {
        int dots = 0;
        for (const auto& g : line) dots += g.width;
        widest = std::max(widest, dots);
    }
    const int margin = MarginOf(options);
    // Example: scale 4 gives a default margin of 8. A widest line of two 16-dot glyphs gives
    // 32*4+16 = 144 pixels across. Two lines of 16-dot cells give 2*16*4+16 = 144 pixels down.
    return {widest * options.scale + 2 * margin,
            int(lines.size()) * cellSize * options.scale + 2 * margin};
}

void WriteTextPicture(const std::string& path, std::span<const std::uint8_t> image, int cellSize,
                      std::span<const PictureLine> lines, const TextPictureOptions& options) {
    if (options.scale < 1) throw std::invalid_argument("a picture needs a scale of 1 or more");
    // Each glyph must be a whole number of bytes wide. One with an offset must also fit in the
    // image, which means width/8 bytes times cellSize rows from that offset.
    for (const auto& line : lines)
        for (const auto& g : line)
            if (g.width <= 0 || g.width % 8 != 0 ||
                (g.offset && *g.offset + std::size_t(g.width / 8 * cellSize) > image.size()))
                throw std::invalid_argument("a glyph lies beyond the font image");
    const auto size = TextPictureSizeOf(lines, cellSize, options);
    if (size.width <= 0 || size.height <= 0)
        throw std::invalid_argument("there is nothing to draw");
    const int margin = MarginOf(options);
    static constexpr PaletteColour kPalette[] = {{255, 255, 255}, {0, 0, 0}, {160, 160, 160}};
    WritePalettePng(path, "preview", size.width, size.height, kPalette,
                    [&](int y, std::uint8_t* row) {
                        std::fill(row, row + size.width, kPaper);
                        const int inside = y - margin;
                        const int lineHeight = cellSize * options.scale;
                        if (inside < 0 || inside >= int(lines.size()) * lineHeight) return;
                        PaintLine(lines[std::size_t(inside / lineHeight)], image, cellSize,
                                  inside % lineHeight / options.scale, options.scale, row + margin);
                    });
}

}  // namespace tavelin
