/*
 * Checks and unpacks a download stream, the reverse of SendFontImage. StreamDecoder is fed bytes
 * in pieces and moves through phases: two lead-in CRs, the header line, each 1000-byte block and
 * the tail with their check bytes, then "~X5" CR LF. taken_ counts every byte consumed, so faults
 * carry positions in the whole stream. The header is collected and re-parsed from its start each
 * time more arrives, until it parses, fails or overruns the printer's buffer. Finish turns an
 * early end into a fault, and DecodeDownloadStream runs Feed and Finish over one buffer and flags
 * any bytes after the end command.
 */
#include "stream/stream_decoder.h"

#include <fmt/format.h>

#include <algorithm>
#include <string_view>

#include "profiles/image_layout.h"
#include "stream/download_framing.h"

namespace tavelin {

namespace {

constexpr std::int64_t kLeadInLength = 2;

// The end command byte by byte, and how a fault names each byte.
const std::string kEndBytes = std::string(kEndCommand) + "\r\n";
// There is one name per byte of kEndBytes, five in all, indexed by how many end bytes have matched
// so far.
constexpr std::string_view kEndByteNames[] = {
    "the end command ~X5 CR LF", "the end command ~X5 CR LF", "the end command ~X5 CR LF",
    "the CR of the end command", "the LF of the end command"};

// Gives two uppercase hex digits, e.g. 0D for CR.
std::string ByteText(std::uint8_t b) {
    return fmt::format("{:02X}", b);
}

// Reads the header line from what has arrived of it. Running out of bytes is a fault only when
// no more will come (`final`); otherwise the reader is `Starved` and the line is read again
// once more bytes are there.
class Reader {
  public:
    Reader(std::span<const std::uint8_t> s, std::int64_t base, bool final, DecodedStream& out)
        : s_(s), base_(base), final_(final), out_(out) {}

    // Positions count from the start of the stream. base_ is where the header buffer begins, 2
    // after the lead-in.
    std::int64_t Pos() const { return base_ + std::int64_t(pos_); }
    std::size_t Left() const { return s_.size() - pos_; }
    bool AtEnd() const { return pos_ == s_.size(); }
    bool Starved() const { return starved_; }
    bool Final() const { return final_; }

    // Records the fault in the DecodedStream being built and returns false, so callers can return
    // its result directly.
    bool Fail(std::int64_t at, std::string what) {
        out_.Fault = StreamFault{at, std::move(what)};
        return false;
    }
    bool FailHere(std::string what) { return Fail(Pos(), std::move(what)); }
    // Before the last byte, running out only sets starved_ and records no fault, so ParseHeader
    // can tell waiting for more from a real error. Once final, the same call records the fault.
    bool Starve(std::string what) {
        if (!final_) {
            starved_ = true;
            return false;
        }
        return FailHere(std::move(what));
    }

    // One expected byte; `what` names it for the fault.
    bool Expect(std::uint8_t want, std::string_view what) {
        if (AtEnd()) return Starve(fmt::format("the stream ends where {} should be", what));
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
        // At most ten digits are read, which keeps value well inside int64. An eleventh digit ends
        // the number and then fails the comma or CR test that follows.
        while (!AtEnd() && s_[pos_] >= '0' && s_[pos_] <= '9' && pos_ - start < 10)
            value = value * 10 + (s_[pos_++] - '0');
        // Digits that run to the end of non-final data are not trusted: "12" arriving before "3,"
        // waits instead of being read as 12.
        if (AtEnd() && !final_) return Starve({});  // more digits may follow
        if (pos_ == start) {
            if (AtEnd())
                return FailHere(fmt::format("the stream ends where the {} should be", field));
            return FailHere(fmt::format("the {} is not a decimal number (found {})", field,
                                        ByteText(s_[pos_])));
        }
        return true;
    }

    // Callers keep n within Left(); ReadHeader takes the letter only after checking AtEnd.
    std::span<const std::uint8_t> Take(std::size_t n) {
        auto part = s_.subspan(pos_, n);
        pos_ += n;
        return part;
    }

  private:
    std::span<const std::uint8_t> s_;
    std::int64_t base_;
    std::size_t pos_ = 0;
    bool final_;
    bool starved_ = false;
    DecodedStream& out_;
};

bool ReadHeader(Reader& r, DecodedStream& d) {
    const auto start = r.Pos();
    if (!r.Expect('~', "the header's '~'")) return false;
    if (r.AtEnd()) return r.Starve("the stream ends where the character-set letter should be");
    const auto letterAt = r.Pos();
    d.Letter = static_cast<char>(r.Take(1)[0]);
    auto name = HeaderNameByLetter(d.Letter);
    if (!name)
        return r.Fail(
            letterAt,
            fmt::format("no character set has the letter {} ({})", ByteText(std::uint8_t(d.Letter)),
                        d.Letter >= 0x20 && d.Letter < 0x7F ? std::string(1, d.Letter)
                                                            : std::string("unprintable")));
    // Keeps the profile with this letter for the layout checks below; if several have it, the last
    // one wins.
    for (const auto& p : Profiles)
        if (p.Letter == d.Letter) d.Profile = &p;

    if (!r.Expect(',', "a comma after the letter") || !r.Number("font ID", d.FontId)) return false;
    if (!IsFontId(d.FontId))
        return r.Fail(r.Pos() - 1, fmt::format("font ID {} is outside {} to {}", d.FontId,
                                               kFirstFontId, kLastFontId));
    if (!r.Expect(',', "a comma after the font ID")) return false;

    const auto nameAt = r.Pos();
    // Takes as many bytes as the expected name has, or fewer when less has arrived.
    const auto nameBytes = r.Take(std::min(r.Left(), name->size()));
    const std::string_view nameGot(reinterpret_cast<const char*>(nameBytes.data()),
                                   nameBytes.size());
    // A partial name that matches so far waits for more bytes. A partial name that already differs
    // fails at once.
    if (nameGot.size() < name->size() && nameGot == name->substr(0, nameGot.size()) && !r.Final())
        return r.Starve({});
    if (nameGot != *name)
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
    // Counts from '~' through the CR, the same bytes kHeaderLineLimit counts in FormatHeaderLine.
    d.HeaderLineLength = r.Pos() - start;
    if (std::size_t(d.HeaderLineLength) > kHeaderLineLimit)
        return r.Fail(start, fmt::format("the header line is {} bytes, more than the printer's {}",
                                         d.HeaderLineLength, kHeaderLineLimit));
    // Set before the cell and length checks, so a stream that fails them still reports its header
    // fields, and CellIsPrinters can be asked about them.
    d.HeaderRead = true;

    if (!d.CellIsPrinters())
        return r.Fail(start, fmt::format("the cell {}x{} is neither {}x{} nor {}x{}", d.CellWidth,
                                         d.CellHeight, kCellSizes[0], kCellSizes[0], kCellSizes[1],
                                         kCellSizes[1]));
    const int cell = static_cast<int>(d.CellWidth);
    const ImageLayout layout = ImageLayoutOf(*d.Profile, cell);
    const auto wantDouble = layout.DoubleByteLength;
    const auto wantTotal = layout.ImageLength;
    // Both lengths must equal exactly the ones the profile's layout gives for this cell size.
    if (d.DoubleByteLength != wantDouble || d.TotalLength != wantTotal)
        return r.Fail(start, fmt::format("the lengths {} and {} are not those of a {} {}x{} image "
                                         "({} and {})",
                                         d.DoubleByteLength, d.TotalLength, d.Profile->Name, cell,
                                         cell, wantDouble, wantTotal));
    return true;
}

// Parts are numbered from 0 in the decoder, but the text counts blocks from 1. Any part past the
// blocks is the tail.
std::string PartName(const DecodedStream& d, std::int64_t part) {
    if (part < d.BlockCount) return fmt::format("block {} of {}", part + 1, d.BlockCount);
    return fmt::format("the {}-byte tail", d.TailLength);
}

}  // namespace

bool DecodedStream::CellIsPrinters() const {
    return HeaderRead && IsCellSize(CellWidth) && CellHeight == CellWidth;
}

StreamDecoder::StreamDecoder() {
    // The header buffer never holds more than kHeaderLineLimit + 1 bytes; the one extra byte is
    // how an overlong line is detected.
    header_.reserve(kHeaderLineLimit + 1);
}

void StreamDecoder::Fail(std::int64_t at, std::string what) {
    d_.Fault = StreamFault{at, std::move(what)};
    phase_ = Phase::Done;
}

bool StreamDecoder::ParseHeader(bool final) {
    // Parsing goes into a fresh DecodedStream, so a starved attempt leaves d_ untouched. Any other
    // outcome, success or fault, replaces d_.
    DecodedStream attempt;
    Reader r(header_, kLeadInLength, final, attempt);
    const bool read = ReadHeader(r, attempt);
    if (!read && r.Starved()) return false;
    d_ = std::move(attempt);
    if (!read) {
        phase_ = Phase::Done;
        return false;
    }
    // TotalLength 2500 gives 2 blocks and a 500-byte tail. A multiple of 1000 still gets a
    // zero-byte tail part, which is just its check byte.
    d_.BlockCount = d_.TotalLength / kBlockSize;
    d_.TailLength = d_.TotalLength % kBlockSize;
    d_.Image.Reserve(std::size_t(d_.TotalLength));
    part_ = 0;
    BeginPart();
    return true;
}

void StreamDecoder::BeginPart() {
    partLength_ = part_ < d_.BlockCount ? std::size_t(kBlockSize) : std::size_t(d_.TailLength);
    partGot_ = 0;
    // The part's room is grown in the image now and filled as bytes arrive, so it holds the bytes
    // as sent until EndPart.
    partAt_ = d_.Image.Grow(partLength_);
    phase_ = Phase::Part;
}

// The part's bytes are in the image as sent; the check byte turns them back.
bool StreamDecoder::EndPart(std::uint8_t c) {
    // The sent bytes were XORed with the check byte, so XORing them again restores them, and the
    // restored bytes must then XOR to the check byte itself. For example, bytes 01 02 give check
    // byte 03, are sent as 02 01 03, and come back as 01 02, which XOR to 03.
    for (std::size_t i = 0; i < partLength_; ++i) partAt_[i] = std::uint8_t(partAt_[i] ^ c);
    const std::uint8_t actual = CheckByteOf({partAt_, partLength_});
    if (actual != c) {
        // taken_ - 1 is the position of the check byte itself.
        Fail(taken_ - 1, fmt::format("the check byte of {} is {} but its bytes XOR to {}",
                                     PartName(d_, part_), ByteText(c), ByteText(actual)));
        return false;
    }
    if (part_ < d_.BlockCount) {
        ++d_.BlocksChecked;
        ++part_;
        BeginPart();
    } else {
        d_.TailChecked = true;
        phase_ = Phase::EndCommand;
    }
    return true;
}

std::size_t StreamDecoder::Feed(std::span<const std::uint8_t> bytes) {
    std::size_t i = 0;
    // Returns how many bytes were consumed. It stops early once decoding is Done and leaves the
    // rest to the caller.
    while (i < bytes.size() && phase_ != Phase::Done) {
        switch (phase_) {
            case Phase::LeadIn: {
                const std::uint8_t b = bytes[i++];
                ++taken_;
                if (b != kCarriageReturn) {
                    Fail(taken_ - 1, fmt::format("expected the {} lead-in CR ({}), found {}",
                                                 taken_ == 1 ? "first" : "second",
                                                 ByteText(kCarriageReturn), ByteText(b)));
                } else if (taken_ == kLeadInLength) {
                    phase_ = Phase::Header;
                }
                break;
            }
            case Phase::Header: {
                // Up to the CR, or as far as the printer's buffer goes; then read it again.
                while (i < bytes.size() && header_.size() <= kHeaderLineLimit) {
                    header_.push_back(bytes[i++]);
                    ++taken_;
                    if (header_.back() == kCarriageReturn) break;
                }
                // final is true only when the buffer passed 64 bytes without its CR, so such a
                // line fails instead of waiting forever. Otherwise a line still missing its CR
                // starves, the loop ends as the bytes run out, and the next Feed appends and
                // re-reads the whole line.
                ParseHeader(header_.size() > kHeaderLineLimit);
                break;
            }
            case Phase::Part: {
                const std::size_t n = std::min(partLength_ - partGot_, bytes.size() - i);
                std::copy_n(bytes.data() + i, n, partAt_ + partGot_);
                partGot_ += n;
                i += n;
                taken_ += std::int64_t(n);
                // The check byte is taken only if a byte is left in this call. Otherwise the part
                // stays full, and the next Feed copies nothing and takes its first byte as the
                // check byte.
                if (partGot_ == partLength_ && i < bytes.size()) {
                    ++taken_;
                    EndPart(bytes[i++]);
                }
                break;
            }
            case Phase::EndCommand: {
                // A wrong byte is not consumed. The fault sits at its position, and the returned
                // count stops before it.
                const std::uint8_t b = bytes[i];
                const std::uint8_t want = std::uint8_t(kEndBytes[endGot_]);
                if (b != want) {
                    Fail(taken_, fmt::format("expected {} ({}), found {}", kEndByteNames[endGot_],
                                             ByteText(want), ByteText(b)));
                    break;
                }
                ++i;
                ++taken_;
                if (++endGot_ == kEndBytes.size()) {
                    d_.EndCommandRead = true;
                    phase_ = Phase::Done;
                }
                break;
            }
            case Phase::Done:
                break;
        }
    }
    return i;
}

void StreamDecoder::Finish() {
    switch (phase_) {
        case Phase::LeadIn:
            Fail(taken_, fmt::format("the stream ends where the {} lead-in CR should be",
                                     taken_ == 0 ? "first" : "second"));
            break;
        case Phase::Header:
            // A final parse turns a header that was only waiting for more into a fault.
            ParseHeader(true);
            break;
        case Phase::Part:
            d_.Image.DropLast(partLength_);  // only parts that arrived whole count
            // partLength_ + 1 includes the check byte.
            Fail(taken_, fmt::format("the stream ends inside {}: {} of its {} bytes with the check "
                                     "byte arrived",
                                     PartName(d_, part_), partGot_, partLength_ + 1));
            break;
        case Phase::EndCommand: {
            Fail(taken_, fmt::format("the stream ends where {} should be", kEndByteNames[endGot_]));
            break;
        }
        case Phase::Done:
            break;
    }
}

DecodedStream DecodeDownloadStream(std::span<const std::uint8_t> stream) {
    StreamDecoder decoder;
    const std::size_t took = decoder.Feed(stream);
    decoder.Finish();
    DecodedStream d = std::move(decoder.Result());
    // Feed stops as soon as the end command is read, so a `took` short of the buffer means bytes
    // trailed it. The fault sits at the first of them and is added only when there was no other
    // fault.
    if (d.Ok() && took < stream.size())
        d.Fault =
            StreamFault{std::int64_t(took),
                        fmt::format("{} more bytes follow the end command", stream.size() - took)};
    return d;
}

}  // namespace tavelin
