/*
 * Keeps received downloads by font ID in one map guarded by a single mutex. When a folder is
 * given, it also mirrors each font there as its stream file and its glyph sheet. Fonts hands out a
 * copy, so callers can read it without holding the lock.
 */
#include "virtual_printer/font_store.h"

#include <fmt/format.h>

#include "io/output_file.h"
#include "profiles/image_layout.h"
#include "stream/glyph_sheet.h"

namespace tavelin {

FontStore::FontStore(std::optional<std::filesystem::path> folder) : folder_(std::move(folder)) {
    if (folder_) std::filesystem::create_directories(*folder_);
}

std::filesystem::path FontStore::StreamPath(int fontId) const {
    return folder_.value_or(".") / fmt::format("font-{}.bin", fontId);
}

std::filesystem::path FontStore::SheetPath(int fontId) const {
    return folder_.value_or(".") / fmt::format("font-{}.png", fontId);
}

void FontStore::Keep(const PrinterJob& download) {
    const auto& d = *download.download;
    const int id = static_cast<int>(d.FontId);
    const int cell = static_cast<int>(d.CellWidth);
    std::lock_guard lock(mutex_);
    // The new entry replaces the old one before any file is written, so a failed write still
    // leaves the font in memory.
    fonts_[id] = StoredFont{d.Profile, cell, download.stream};
    if (!folder_) return;
    WriteOutputFile(StreamPath(id).string(), download.stream);
    WriteGlyphSheet(SheetPath(id).string(), d.Image.Bytes(), *d.Profile, cell);
}

void FontStore::Clear() {
    std::lock_guard lock(mutex_);
    fonts_.clear();
    if (!folder_) return;
    // Every ID in the range is tried, not only those in the map, so files left from an earlier run
    // are removed too.
    for (int id = kFirstFontId; id <= kLastFontId; ++id) {
        std::error_code ignored;  // a file that is not there is already cleared
        std::filesystem::remove(StreamPath(id), ignored);
        std::filesystem::remove(SheetPath(id), ignored);
    }
}

std::map<int, StoredFont> FontStore::Fonts() const {
    std::lock_guard lock(mutex_);
    return fonts_;
}

}  // namespace tavelin
