#pragma once
// Erasing what was downloaded into the printer: "~MDEL*" CR, then "~X5" CR.
#include <cstdint>
#include <string_view>

#include "stream/byte_sink.h"

namespace tavelin {

inline constexpr std::string_view kClearAllCommand = "~MDEL*";
inline constexpr std::string_view kClearQuestion = "Clear All?";
inline constexpr std::int64_t kClearCommandLength = 11;

// The 11 bytes, one WriteByte each; stops at the first one that does not go out.
SendResult SendClearCommand(ByteSinkRef port);

}  // namespace tavelin
