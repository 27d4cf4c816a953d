#include "stream/printer_commands.h"

#include "stream/download_framing.h"

namespace tavelin {

SendResult SendClearCommand(ByteSinkRef port) {
    // Both commands end with CR alone: no line feed, so WriteLine is not used.
    std::string bytes;
    bytes.append(kClearAllCommand).push_back(char(kCarriageReturn));
    bytes.append(kEndCommand).push_back(char(kCarriageReturn));

    SendResult result;
    result.TotalBytes = std::int64_t(bytes.size());
    CountingSink out(port);
    for (char ch : bytes) out.Byte(static_cast<std::uint8_t>(ch));  // each one attempted
    result.BytesSent = out.Sent();
    result.RefusedWrites = out.Refused();
    return result;
}

}  // namespace tavelin
