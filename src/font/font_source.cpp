#include "font/font_source.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>

#include "font/font_error.h"

namespace tavelin {

FontSource::FontSource(std::string path, const unsigned char* data, std::size_t size)
    : path_(std::move(path)), data_(data), size_(size) {}

FontSource::~FontSource() {
    munmap(const_cast<unsigned char*>(data_), size_);
}

namespace {

std::shared_ptr<const FontSource> MapFile(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw FontError("cannot read the font file " + path + ": " + std::strerror(errno));
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) {
        close(fd);
        throw FontError("cannot read the font file " + path + ": not a regular, non-empty file");
    }
    auto size = static_cast<std::size_t>(st.st_size);
    void* data = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    int mapErrno = errno;
    close(fd);
    if (data == MAP_FAILED)
        throw FontError("cannot read the font file " + path + ": " + std::strerror(mapErrno));
    return std::make_shared<const FontSource>(path, static_cast<const unsigned char*>(data), size);
}

}  // namespace

std::shared_ptr<const FontSource> OpenFontSource(const std::string& path) {
    static std::mutex mutex;
    static std::map<std::string, std::weak_ptr<const FontSource>> open;
    std::lock_guard lock(mutex);
    if (auto it = open.find(path); it != open.end())
        if (auto source = it->second.lock()) return source;
    auto source = MapFile(path);
    open[path] = source;
    return source;
}

}  // namespace tavelin
