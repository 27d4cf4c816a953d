#pragma once
// Reads a captured download stream the way the printer does, so a user can see what a port
// would have delivered: the header, every check byte, the end command, and the font image.
#include <cstdint>
#include <optional>
#include <span>
#include <string>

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

DecodedStream DecodeDownloadStream(std::span<const std::uint8_t> stream);

}  // namespace tavelin
