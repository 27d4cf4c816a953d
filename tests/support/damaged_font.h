#pragma once
// A font file whose character map is gone: a copy of an installed font with its `cmap` table
// zeroed. Its OS/2 code pages still claim the sets it had. Take a face whose glyph names do not
// spell characters (IPAMincho), or FreeType rebuilds much of the map from them.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace tavelin::test {

inline std::uint32_t BigEndian(const std::vector<char>& bytes, std::size_t at, int size) {
    std::uint32_t value = 0;
    for (int i = 0; i < size; ++i)
        value = value << 8 | static_cast<unsigned char>(bytes.at(at + static_cast<std::size_t>(i)));
    return value;
}

// Writes the copy into `dir` and returns its path.
inline std::string CopyWithZeroedCmap(const std::string& source, const std::filesystem::path& dir) {
    std::ifstream in(source, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() < 12) throw std::runtime_error("cannot read " + source);
    const auto tables = BigEndian(bytes, 4, 2);
    bool zeroed = false;
    for (std::uint32_t t = 0; t < tables; ++t) {
        const std::size_t record = 12 + 16 * std::size_t{t};
        if (std::string(bytes.data() + record, 4) != "cmap") continue;
        const auto offset = BigEndian(bytes, record + 8, 4),
                   length = BigEndian(bytes, record + 12, 4);
        std::fill(bytes.begin() + offset, bytes.begin() + offset + length, '\0');
        zeroed = true;
    }
    if (!zeroed) throw std::runtime_error(source + " has no cmap table");
    const auto path = dir / "damaged-cmap.ttf";
    std::ofstream(path, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path.string();
}

}  // namespace tavelin::test
