#pragma once
// A font file mapped into memory once and shared by every face made from it, however many
// threads render with it: the pages a render touches are then counted once.
#include <cstddef>
#include <memory>
#include <string>

namespace tavelin {

class FontSource {
  public:
    FontSource(std::string path, const unsigned char* data, std::size_t size);
    ~FontSource();
    FontSource(const FontSource&) = delete;
    FontSource& operator=(const FontSource&) = delete;

    const std::string& Path() const { return path_; }
    const unsigned char* Data() const { return data_; }
    std::size_t Size() const { return size_; }

  private:
    std::string path_;
    const unsigned char* data_;
    std::size_t size_;
};

// The mapping of a file, shared while anyone holds it. Throws FontError when the file cannot be
// opened or is empty. Thread-safe.
std::shared_ptr<const FontSource> OpenFontSource(const std::string& path);

}  // namespace tavelin
