/*
 * Keeps a font file either in memory or as an open descriptor that FreeType reads on demand
 * through a stream callback. OpenFontSource and LoadFontSource share one registry of weak pointers
 * per path, guarded by a mutex, so concurrent users of a path share one live source, and a
 * descriptor closes when its last shared_ptr goes. Read marks the source changed when the file
 * yields fewer bytes than FreeType asked for.
 */
#include "font/font_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>

#include "font/font_error.h"
#include "io/input_file.h"
#include "io/io_error.h"

namespace tavelin {

namespace {

// Far beyond any font (the largest CJK collections are some tens of MB).
constexpr std::uint64_t kLargestFont = 1ull << 30;

[[noreturn]] void Refuse(const std::string& path, const std::string& reason) {
    throw FontError("cannot read the font file " + path + ": " + reason);
}

// Function-local statics, built on first use.
std::mutex& SourcesMutex() {
    static std::mutex mutex;
    return mutex;
}
std::map<std::string, std::weak_ptr<const FontSource>>& Sources() {
    static std::map<std::string, std::weak_ptr<const FontSource>> open;
    return open;
}

// O_NONBLOCK keeps the open from blocking should the path become a FIFO after stat. The fstat then
// checks the file actually opened, because the path may have been replaced in between.
std::shared_ptr<const FontSource> StreamSource(const std::string& path) {
    // Checked before it is opened: a FIFO or a device is never opened for reading.
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) Refuse(path, std::strerror(errno));
    if (!S_ISREG(st.st_mode) || st.st_size <= 0) Refuse(path, "not a regular, non-empty file");
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) Refuse(path, std::strerror(errno));
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) {
        close(fd);
        Refuse(path, "not a regular, non-empty file");
    }
    // The size is fixed at open time; Read and the stream use it as the file's length.
    return std::make_shared<const FontSource>(path, fd, static_cast<std::size_t>(st.st_size));
}

}  // namespace

FontSource::FontSource(std::string path, std::vector<unsigned char> bytes)
    : path_(std::move(path)), bytes_(std::move(bytes)), size_(bytes_.size()) {}

FontSource::FontSource(std::string path, int fd, std::size_t size)
    : path_(std::move(path)), fd_(fd), size_(size) {}

FontSource::~FontSource() {
    if (fd_ >= 0) close(fd_);
}

unsigned long FontSource::Read(FT_Stream stream, unsigned long offset, unsigned char* buffer,
                               unsigned long count) {
    const auto* self = static_cast<const FontSource*>(stream->descriptor.pointer);
    // Under FreeType's stream contract, count 0 is a seek request: 0 means the offset is within
    // the file, and any other value is an error.
    if (count == 0) return offset <= self->size_ ? 0 : 1;  // a seek: 0 is success
    unsigned long done = 0;
    while (done < count) {
        // Loops over short reads, retries after EINTR and stops at end of file or on an error. The
        // descriptor is shared with no file position, which pread leaves untouched.
        const ssize_t n = pread(self->fd_, buffer + done, count - done, off_t(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<unsigned long>(n);
    }
    if (done < count) self->changed_ = true;
    return done;
}

FT_Error FontSource::OpenFace(FT_Library lib, int index, FT_StreamRec& stream,
                              FT_Face* face) const {
    FT_Open_Args args{};
    if (Data()) {
        args.flags = FT_OPEN_MEMORY;
        args.memory_base = Data();
        args.memory_size = static_cast<FT_Long>(size_);
    } else {
        stream = FT_StreamRec{};
        stream.size = size_;
        // FreeType's descriptor is not const; Read writes only changed_.
        stream.descriptor.pointer = const_cast<FontSource*>(this);
        stream.read = &FontSource::Read;
        args.flags = FT_OPEN_STREAM;
        // The caller's stream record must stay alive for as long as the face does, because
        // FreeType keeps this pointer.
        args.stream = &stream;
    }
    return FT_Open_Face(lib, &args, index, face);
}

std::shared_ptr<const FontSource> OpenFontSource(const std::string& path) {
    std::lock_guard lock(SourcesMutex());
    // Any live source, in memory or streamed, is reused; an expired entry is replaced.
    if (auto it = Sources().find(path); it != Sources().end())
        if (auto source = it->second.lock()) return source;
    auto source = StreamSource(path);
    Sources()[path] = source;
    return source;
}

std::shared_ptr<const FontSource> LoadFontSource(const std::string& path) {
    std::lock_guard lock(SourcesMutex());
    if (auto it = Sources().find(path); it != Sources().end())
        if (auto source = it->second.lock(); source && source->Data()) return source;
    std::vector<std::uint8_t> bytes;
    try {
        bytes = ReadInputFile(path, {.maxBytes = kLargestFont, .what = "font file"});
    } catch (const FileError& e) {
        Refuse(path, e.reason());
    }
    if (bytes.empty()) Refuse(path, "not a regular, non-empty file");
    auto source = std::make_shared<const FontSource>(path, std::move(bytes));
    Sources()[path] = source;
    return source;
}

}  // namespace tavelin
