/*
 * Gives a test a uniquely named temporary folder, deleted with its contents on destruction, and
 * whole-file helpers. WriteText first creates any missing parent folders and then writes in text
 * mode, and ReadBytes returns a file's raw bytes.
 */
#pragma once
// Temporary folders and whole-file reads and writes for the tests.
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace tavelin::testing {

// A fresh folder, removed with everything in it at the end.
class TempDir {
  public:
    TempDir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "tavelin-test-XXXXXX").string();
        // mkdtemp fills in the X's of `pattern` in place. On failure the message carries the
        // template it was given.
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("cannot make a temporary folder from " + pattern);
        path_ = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        // Passing error_code means a failed removal is ignored instead of throwing from the
        // destructor.
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

  private:
    std::filesystem::path path_;
};

inline void WriteText(const std::filesystem::path& file, const std::string& text) {
    // Creating the parents first lets a test write a file several folders deep inside a fresh
    // TempDir.
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

inline std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    // A missing or unreadable file yields an empty vector.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace tavelin::testing
