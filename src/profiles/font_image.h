#pragma once
// The bytes the printer stores: glyph after glyph, rows top down, 8 pixels a byte, MSB leftmost,
// 1 for ink. No header, no codes, no separators: a glyph is found by its position alone.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tavelin {

class FontImage {
  public:
    void Reserve(std::size_t n) { bytes_.reserve(n); }
    void Append(std::span<const std::uint8_t> rows) {
        bytes_.insert(bytes_.end(), rows.begin(), rows.end());
    }
    // Grows by n zero bytes and returns where they start, for a writer that fills a slice.
    std::uint8_t* Grow(std::size_t n) {
        auto at = bytes_.size();
        bytes_.resize(at + n);
        return bytes_.data() + at;
    }
    // Drops the last n bytes, as for a part that never arrived whole.
    void DropLast(std::size_t n) { bytes_.resize(bytes_.size() - std::min(n, bytes_.size())); }
    std::int64_t Length() const { return static_cast<std::int64_t>(bytes_.size()); }
    std::uint8_t* Data() { return bytes_.data(); }
    const std::uint8_t* Data() const { return bytes_.data(); }
    std::span<const std::uint8_t> Bytes() const { return bytes_; }
    std::span<std::uint8_t> MutableBytes() { return bytes_; }
    void Release() { std::vector<std::uint8_t>().swap(bytes_); }

  private:
    std::vector<std::uint8_t> bytes_;
};

}  // namespace tavelin
