/*
 * Gives a test a uniquely named folder in the system temporary directory for the object's
 * lifetime, plus helpers that write a string to a file and read a whole file back as a string.
 */
#pragma once
// A fresh folder under /tmp, removed with everything in it at the end.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace tavelin::testing {

class ScratchDir {
  public:
    ScratchDir() {
        std::string name = (std::filesystem::temp_directory_path() / "tavelin-XXXXXX").string();
        // mkdtemp replaces the six X's in place, which is why the string's own buffer is passed.
        if (!mkdtemp(name.data())) throw std::runtime_error("mkdtemp failed");
        path_ = name;
    }
    ~ScratchDir() {
        std::error_code ec;
        // The error_code overload keeps the destructor from throwing when removal fails.
        std::filesystem::remove_all(path_, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

  private:
    std::filesystem::path path_;
};

inline void PutText(const std::filesystem::path& file, const std::string& text) {
    // Binary mode writes the text byte for byte and replaces any earlier content. Parent folders
    // must already exist.
    std::ofstream(file, std::ios::binary) << text;
}

inline std::string TextOf(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    // A file that cannot be opened yields an empty string.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace tavelin::testing
