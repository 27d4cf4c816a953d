#pragma once
// A printer that is not here: keeps every byte and how it was written, and can stop taking
// bytes after a given count, as a cable pulled mid-transfer would.
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace tavelin::testing {

struct MemorySink {
    enum class Kind { Byte, Buffer, Line };
    struct Write {
        Kind kind;
        std::size_t length;
    };

    std::vector<std::uint8_t> bytes;
    std::vector<Write> writes;
    std::size_t acceptLimit = std::numeric_limits<std::size_t>::max();
    std::size_t attempts = 0;  // writes asked for, taken or not

    bool WriteByte(std::uint8_t b) { return Take(&b, 1, Kind::Byte); }
    bool WriteBuffer(const std::uint8_t* p, int n) {
        return n == 0 || Take(p, std::size_t(n), Kind::Buffer);
    }
    bool WriteLine(const char* text) {
        std::string line(text);
        line += line.starts_with('Q') ? "\r" : "\r\n";
        return Take(reinterpret_cast<const std::uint8_t*>(line.data()), line.size(), Kind::Line);
    }

    std::size_t Count(Kind kind) const {
        std::size_t n = 0;
        for (auto& w : writes) n += w.kind == kind;
        return n;
    }

  private:
    bool Take(const std::uint8_t* p, std::size_t n, Kind kind) {
        ++attempts;
        if (bytes.size() + n > acceptLimit) return false;
        bytes.insert(bytes.end(), p, p + n);
        writes.push_back({kind, n});
        return true;
    }
};

// Bytes that differ from block to block and rarely XOR to zero by chance.
inline std::vector<std::uint8_t> PatternImage(std::size_t length) {
    std::vector<std::uint8_t> image(length);
    std::uint32_t x = 12345;
    for (auto& b : image) {
        x = x * 1103515245u + 12345u;
        b = static_cast<std::uint8_t>(x >> 16);
    }
    return image;
}

inline std::vector<std::uint8_t> Bytes(std::initializer_list<int> values) {
    std::vector<std::uint8_t> v;
    for (int b : values) v.push_back(static_cast<std::uint8_t>(b));
    return v;
}

}  // namespace tavelin::testing
