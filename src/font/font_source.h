#pragma once
// A font file as FreeType reads it, never through a bare memory map: a file that shrinks under
// a map ends the program with SIGBUS, a file read here gives an error instead. A source is
// shared by every face made from it while anyone holds it. Two kinds:
// - read whole into memory (for a render: every thread's face draws from the one copy);
// - read on demand through a FreeType stream of our own (for a look at a face's tables).
#include <ft2build.h>
#include FT_FREETYPE_H

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace tavelin {

class FontSource {
  public:
    FontSource(std::string path, std::vector<unsigned char> bytes);
    FontSource(std::string path, int fd, std::size_t size);
    ~FontSource();
    FontSource(const FontSource&) = delete;
    FontSource& operator=(const FontSource&) = delete;

    const std::string& Path() const { return path_; }
    std::size_t Size() const { return size_; }
    // The bytes, when read whole; nullptr when read on demand.
    const unsigned char* Data() const { return bytes_.empty() ? nullptr : bytes_.data(); }
    // Opens face `index` (the arguments of FT_Open_Face), from memory or through a stream
    // that `stream` holds; `stream` must outlive the face.
    FT_Error OpenFace(FT_Library lib, int index, FT_StreamRec& stream, FT_Face* face) const;
    // Whether a read found the file shorter than when it was opened.
    bool Changed() const { return changed_.load(); }

  private:
    static unsigned long Read(FT_Stream stream, unsigned long offset, unsigned char* buffer,
                              unsigned long count);

    std::string path_;
    std::vector<unsigned char> bytes_;
    int fd_ = -1;
    std::size_t size_ = 0;
    mutable std::atomic<bool> changed_{false};
};

// The source of a file: the one someone holds, else one read on demand. Throws FontError when
// the path is not a regular, non-empty file that can be opened. Thread-safe.
std::shared_ptr<const FontSource> OpenFontSource(const std::string& path);
// The file read whole into memory, shared while held. Throws FontError, as when it changed
// while it was read.
std::shared_ptr<const FontSource> LoadFontSource(const std::string& path);

}  // namespace tavelin
