#include "virtual_printer/font_store.h"

#include <fcntl.h>
#include <unistd.h>

#include <fmt/format.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "profiles/image_layout.h"
#include "stream/glyph_sheet.h"

namespace tavelin {

namespace {

// The whole file or none of it: written beside its final name, then renamed over it.
void WriteWhole(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
    const auto temp = path.string() + ".part";
    const int fd =
        ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0)
        throw std::runtime_error(fmt::format("cannot write {}: {}", temp, std::strerror(errno)));
    std::size_t done = 0;
    while (done < bytes.size()) {
        const auto n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const int error = errno;
            ::close(fd);
            ::unlink(temp.c_str());
            throw std::runtime_error(
                fmt::format("cannot write {}: {}", temp, std::strerror(error)));
        }
        done += std::size_t(n);
    }
    if (::close(fd) != 0 || ::rename(temp.c_str(), path.c_str()) != 0) {
        const int error = errno;
        ::unlink(temp.c_str());
        throw std::runtime_error(
            fmt::format("cannot write {}: {}", path.string(), std::strerror(error)));
    }
}

}  // namespace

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
    fonts_[id] = StoredFont{d.Profile, cell, download.stream};
    if (!folder_) return;
    WriteWhole(StreamPath(id), download.stream);
    WriteGlyphSheet(SheetPath(id).string(), d.Image.Bytes(), *d.Profile, cell);
}

void FontStore::Clear() {
    std::lock_guard lock(mutex_);
    fonts_.clear();
    if (!folder_) return;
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
