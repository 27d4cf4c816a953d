// The whole Big5 24x24 image of AR PL UMing TW: the renderer against a plain single-threaded
// FreeType loop (code conversion, two-level render, copy into the cell) over the same codes,
// side by side in one run.
#include <benchmark/benchmark.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <unicode/ucnv.h>

#include <cstring>
#include <stdexcept>
#include <vector>

#include "font/font_lookup.h"
#include "font/render_font_image.h"
#include "profiles/charset_profiles.h"
#include "profiles/glyph_order.h"
#include "profiles/image_layout.h"

namespace {

using namespace tavelin;

constexpr const char* kFamily = "AR PL UMing TW";
constexpr int kCell = 24;

// Ink of one FreeType bitmap copied into a cell at the baseline, cut off at the edges.
void CopyIntoCell(const FT_Bitmap& bm, int left, int top, int width, std::uint8_t* cell) {
    // One bit per dot, so a 24-dot row takes 3 bytes and a 16-dot row takes 2.
    int rowBytes = width / 8;
    for (unsigned r = 0; r < bm.rows; ++r) {
        int y = top + static_cast<int>(r);
        // Rows above or below the cell are dropped, which cuts glyphs that overflow its height.
        if (y < 0 || y >= kCell) continue;
        const unsigned char* src = bm.buffer + r * static_cast<unsigned>(bm.pitch);
        for (unsigned c = 0; c < bm.width; ++c) {
            int x = left + static_cast<int>(c);
            // Mono bitmaps pack 8 dots per byte, highest bit first; dots past the cell's width or
            // without ink are skipped.
            if (x < 0 || x >= width || !((src[c / 8] >> (7 - c % 8)) & 1)) continue;
            // Example: x = 10 sets mask 0x20 in byte 1 of row y.
            cell[y * rowBytes + x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
        }
    }
}

void BM_PlainFreeTypeLoop(benchmark::State& state) {
    FontFile file = LocateFont(kFamily);
    FT_Library lib;
    FT_Init_FreeType(&lib);
    FT_Face face;
    if (FT_New_Face(lib, file.path.c_str(), file.index, &face))
        throw std::runtime_error("cannot open the face");
    // Asks for a cell height of 24 dots, given in 26.6 fixed point as 24 * 64.
    FT_Size_RequestRec req{FT_SIZE_REQUEST_TYPE_CELL, 0, kCell * 64, 0, 0};
    FT_Request_Size(face, &req);
    // Shifting out the 6 fraction bits gives the ascent in whole dots; ascent minus bitmap_top is
    // then the glyph's first row in the cell.
    int ascent = static_cast<int>(face->size->metrics.ascender >> 6);
    UErrorCode err = U_ZERO_ERROR;
    UConverter* big5 = ucnv_open("windows-950-2000", &err);
    const auto& profile = ProfileByIndex(0);

    // A code with no glyph, or a failed load or render, still appends a blank cell, so every later
    // cell keeps its place in the image.
    auto draw = [&](char32_t ch, int width, std::vector<std::uint8_t>& image) {
        std::uint8_t cell[kCell * kCell / 8] = {};
        if (FT_UInt gi = FT_Get_Char_Index(face, ch);
            gi && !FT_Load_Glyph(face, gi, FT_LOAD_TARGET_MONO | FT_LOAD_NO_BITMAP) &&
            !FT_Render_Glyph(face->glyph, FT_RENDER_MODE_MONO))
            CopyIntoCell(face->glyph->bitmap, face->glyph->bitmap_left,
                         ascent - face->glyph->bitmap_top, width, cell);
        // Appends width * 24 / 8 bytes: 72 for a 24-dot cell, 48 for a 16-dot one.
        image.insert(image.end(), cell, cell + width * kCell / 8);
    };

    for (auto _ : state) {
        std::vector<std::uint8_t> image;
        image.reserve(static_cast<std::size_t>(ImageLayoutOf(profile, kCell).ImageLength));
        for (const auto& pass : profile.Passes())
            for (int lead = pass.LeadFirst; lead <= pass.LeadLast; ++lead)
                for (int trail = pass.TrailFirst; trail <= pass.TrailLast; ++trail) {
                    // Skips trail bytes the pass's loop leaves out, so only the codes that loop
                    // draws get a cell.
                    if (!LoopDrawsTrail(pass.Loop, trail)) continue;
                    char bytes[2] = {static_cast<char>(lead), static_cast<char>(trail)};
                    UChar out[4];
                    UErrorCode e = U_ZERO_ERROR;
                    // A failed conversion, or one that yields two UTF-16 units such as a surrogate
                    // pair, draws character 0 in its place.
                    int n = ucnv_toUChars(big5, out, 4, bytes, 2, &e);
                    draw(U_SUCCESS(e) && n == 1 ? out[0] : 0, kCell, image);
                }
        // Then the 128 single-byte codes follow, each in a cell 8 dots narrower: 16 wide.
        for (int code = 0; code < 128; ++code) draw(static_cast<char32_t>(code), kCell - 8, image);
        benchmark::DoNotOptimize(image.data());
    }
    ucnv_close(big5);
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
}
BENCHMARK(BM_PlainFreeTypeLoop)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->MinTime(3);

void BM_RenderFontImage(benchmark::State& state) {
    ChosenFont font{kFamily, {}, CHINESEBIG5_CHARSET, 0};
    Gauge gauge;
    for (auto _ : state) {
        auto result = RenderFontImage(ProfileByIndex(0), kCell, font, gauge,
                                      static_cast<int>(state.range(0)));
        benchmark::DoNotOptimize(result.image.Data());
    }
}
// Runs once with 1 and once with 0 as RenderFontImage's last argument; process CPU time counts
// every thread and is set beside the real time.
BENCHMARK(BM_RenderFontImage)
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->MinTime(3);

}  // namespace

BENCHMARK_MAIN();
