#pragma once
// Reads a download stream the way the printer does, so a user can see what a port would have
// delivered: the header, every check byte, the end command, and the font image. It takes the
// bytes as they come, in pieces of any size, so a listener can read a stream while it arrives.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "profiles/charset_profiles.h"
#include "profiles/font_image.h"

namespace tavelin {

// The first thing the printer would choke on, and where.
struct StreamFault {
    std::int64_t Offset;  // of the offending byte from the stream's start
    std::string What;
};

struct DecodedStream {
    // Header fields, as far as they were read.
    bool HeaderRead = false;
    char Letter = 0;
    const CharsetProfile* Profile = nullptr;
    std::int64_t FontId = 0;
    std::int64_t CellWidth = 0, CellHeight = 0;
    std::int64_t DoubleByteLength = 0, TotalLength = 0;
    std::int64_t HeaderLineLength = 0;  // with its CR

    std::int64_t BlockCount = 0, TailLength = 0;
    std::int64_t BlocksChecked = 0;  // full blocks whose check byte matched
    bool TailChecked = false;
    bool EndCommandRead = false;

    FontImage Image;  // the image bytes recovered so far
    std::optional<StreamFault> Fault;

    bool Ok() const { return !Fault; }
    // A header was read and names a square cell the printer takes.
    bool CellIsPrinters() const;
};


class StreamDecoder {
  public:
    StreamDecoder();

    // Takes bytes until the stream has ended (after "~X5" CR LF) or shows a fault; returns how
    // many of these it took. Bytes it did not take belong to whatever follows.
    std::size_t Feed(std::span<const std::uint8_t> bytes);
    // No more bytes will come: a stream that has not ended gets its fault.
    void Finish();

    // Ended, with or without a fault: Feed takes nothing more.
    bool Done() const { return phase_ == Phase::Done; }
    std::int64_t BytesTaken() const { return taken_; }
    const DecodedStream& Result() const { return d_; }
    DecodedStream& Result() { return d_; }

  private:
    enum class Phase { LeadIn, Header, Part, EndCommand, Done };
    bool ParseHeader(bool final);
    void BeginPart();
    bool EndPart(std::uint8_t check);
    void Fail(std::int64_t at, std::string what);

    DecodedStream d_;
    Phase phase_ = Phase::LeadIn;
    std::int64_t taken_ = 0;
    std::vector<std::uint8_t> header_;  // the header line while it arrives
    std::int64_t part_ = 0;             // block index; BlockCount for the tail
    std::size_t partLength_ = 0, partGot_ = 0;
    std::uint8_t* partAt_ = nullptr;
    std::size_t endGot_ = 0;
};

// A whole captured stream; bytes after the end command are a fault.
DecodedStream DecodeDownloadStream(std::span<const std::uint8_t> stream);

}  // namespace tavelin
