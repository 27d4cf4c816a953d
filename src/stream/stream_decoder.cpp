#include "stream/stream_decoder.h"

#include <fmt/format.h>

#include <string_view>

#include "profiles/image_layout.h"
#include "stream/download_framing.h"

namespace tavelin {

namespace {

std::string ByteText(std::uint8_t b) {
    return fmt::format("{:02X}", b);
}

class Reader {
  public:
    Reader(std::span<const std::uint8_t> s, DecodedStream& out) : s_(s), out_(out) {}

    std::int64_t Pos() const { return std::int64_t(pos_); }
    std::size_t Left() const { return s_.size() - pos_; }
    bool AtEnd() const { return pos_ == s_.size(); }

    bool Fail(std::int64_t at, std::string what) {
        out_.Fault = StreamFault{at, std::move(what)};
        return false;
    }
    bool FailHere(std::string what) { return Fail(Pos(), std::move(what)); }

    // One expected byte; `what` names it for the fault.
    bool Expect(std::uint8_t want, std::string_view what) {
        if (AtEnd()) return FailHere(fmt::format("the stream ends where {} should be", what));
        if (s_[pos_] != want)
            return FailHere(fmt::format("expected {} ({}), found {}", what, ByteText(want),
                                        ByteText(s_[pos_])));
        ++pos_;
        return true;
    }

    // Decimal digits as the printer reads them: no sign, at least one digit.
    bool Number(std::string_view field, std::int64_t& value) {
        const auto start = pos_;
        value = 0;
        while (!AtEnd() && s_[pos_] >= '0' && s_[pos_] <= '9' && pos_ - start < 10)
            value = value * 10 + (s_[pos_++] - '0');
        if (pos_ == start) {
            if (AtEnd())
                return FailHere(fmt::format("the stream ends where the {} should be", field));
            return FailHere(fmt::format("the {} is not a decimal number (found {})", field,
                                        ByteText(s_[pos_])));
        }
        return true;
    }

    std::span<const std::uint8_t> Take(std::size_t n) {
        auto part = s_.subspan(pos_, n);
        pos_ += n;
        return part;
    }
    std::uint8_t Peek() const { return s_[pos_]; }

  private:
    std::span<const std::uint8_t> s_;
    std::size_t pos_ = 0;
    DecodedStream& out_;
};

bool ReadHeader(Reader& r, DecodedStream& d) {
    const auto start = r.Pos();
    if (!r.Expect('~', "the header's '~'")) return false;
    if (r.AtEnd()) return r.FailHere("the stream ends where the character-set letter should be");
    const auto letterAt = r.Pos();
    d.Letter = static_cast<char>(r.Take(1)[0]);
    auto name = HeaderNameByLetter(d.Letter);
    if (!name)
        return r.Fail(
            letterAt,
            fmt::format("no character set has the letter {} ({})", ByteText(std::uint8_t(d.Letter)),
                        d.Letter >= 0x20 && d.Letter < 0x7F ? std::string(1, d.Letter)
                                                            : std::string("unprintable")));
    for (const auto& p : Profiles)
        if (p.Letter == d.Letter) d.Profile = &p;

    if (!r.Expect(',', "a comma after the letter") || !r.Number("font ID", d.FontId)) return false;
    if (!IsFontId(d.FontId))
        return r.Fail(r.Pos() - 1, fmt::format("font ID {} is outside {} to {}", d.FontId,
                                               kFirstFontId, kLastFontId));
    if (!r.Expect(',', "a comma after the font ID")) return false;

    const auto nameAt = r.Pos();
    if (r.Left() < name->size() ||
        std::string_view(reinterpret_cast<const char*>(r.Take(name->size()).data()),
                         name->size()) != *name)
        return r.Fail(nameAt, fmt::format("the header name is not the {} name that letter {} "
                                          "calls for",
                                          d.Profile->Name, d.Letter));

    if (!r.Expect(',', "a comma after the header name") || !r.Number("cell width", d.CellWidth) ||
        !r.Expect(',', "a comma after the cell width") || !r.Number("cell height", d.CellHeight) ||
        !r.Expect(',', "a comma after the cell height") ||
        !r.Number("double-byte length", d.DoubleByteLength) ||
        !r.Expect(',', "a comma after the double-byte length") ||
        !r.Number("total length", d.TotalLength) || !r.Expect(kCarriageReturn, "the header's CR"))
        return false;
    d.HeaderLineLength = r.Pos() - start;
    if (std::size_t(d.HeaderLineLength) > kHeaderLineLimit)
        return r.Fail(start, fmt::format("the header line is {} bytes, more than the printer's {}",
                                         d.HeaderLineLength, kHeaderLineLimit));
    d.HeaderRead = true;

    if (!d.CellIsPrinters())
        return r.Fail(start, fmt::format("the cell {}x{} is neither {}x{} nor {}x{}", d.CellWidth,
                                         d.CellHeight, kCellSizes[0], kCellSizes[0], kCellSizes[1],
                                         kCellSizes[1]));
    const int cell = static_cast<int>(d.CellWidth);
    const ImageLayout layout = ImageLayoutOf(*d.Profile, cell);
    const auto wantDouble = layout.DoubleByteLength;
    const auto wantTotal = layout.ImageLength;
    if (d.DoubleByteLength != wantDouble || d.TotalLength != wantTotal)
        return r.Fail(start, fmt::format("the lengths {} and {} are not those of a {} {}x{} image "
                                         "({} and {})",
                                         d.DoubleByteLength, d.TotalLength, d.Profile->Name, cell,
                                         cell, wantDouble, wantTotal));
    return true;
}

// One XOR-transformed part and its check byte; the bytes recovered go into the image.
bool ReadPart(Reader& r, DecodedStream& d, std::size_t length, const std::string& what) {
    const auto start = r.Pos();
    if (r.Left() < length + 1)
        return r.Fail(std::int64_t(start + std::int64_t(r.Left())),
                      fmt::format("the stream ends inside {}: {} of its {} bytes with the check "
                                  "byte arrived",
                                  what, r.Left(), length + 1));
    auto sent = r.Take(length);
    const std::uint8_t c = r.Take(1)[0];
    std::uint8_t* out = d.Image.Grow(length);
    for (std::size_t i = 0; i < length; ++i) out[i] = static_cast<std::uint8_t>(sent[i] ^ c);
    const std::uint8_t actual = CheckByteOf({out, length});
    if (actual != c)
        return r.Fail(r.Pos() - 1, fmt::format("the check byte of {} is {} but its bytes XOR to {}",
                                               what, ByteText(c), ByteText(actual)));
    return true;
}

}  // namespace

bool DecodedStream::CellIsPrinters() const {
    return HeaderRead && IsCellSize(CellWidth) && CellHeight == CellWidth;
}

DecodedStream DecodeDownloadStream(std::span<const std::uint8_t> stream) {
    DecodedStream d;
    Reader r(stream, d);
    if (!r.Expect(kCarriageReturn, "the first lead-in CR") ||
        !r.Expect(kCarriageReturn, "the second lead-in CR") || !ReadHeader(r, d))
        return d;

    d.BlockCount = d.TotalLength / kBlockSize;
    d.TailLength = d.TotalLength % kBlockSize;
    d.Image.Reserve(std::size_t(d.TotalLength));
    for (std::int64_t k = 0; k < d.BlockCount; ++k) {
        if (!ReadPart(r, d, kBlockSize, fmt::format("block {} of {}", k + 1, d.BlockCount)))
            return d;
        ++d.BlocksChecked;
    }
    if (!ReadPart(r, d, std::size_t(d.TailLength), fmt::format("the {}-byte tail", d.TailLength)))
        return d;
    d.TailChecked = true;

    for (char ch : std::string_view(kEndCommand))
        if (!r.Expect(std::uint8_t(ch), "the end command ~X5 CR LF")) return d;
    if (!r.Expect(kCarriageReturn, "the CR of the end command") ||
        !r.Expect(kLineFeed, "the LF of the end command"))
        return d;
    d.EndCommandRead = true;
    if (!r.AtEnd()) r.FailHere(fmt::format("{} more bytes follow the end command", r.Left()));
    return d;
}

}  // namespace tavelin
