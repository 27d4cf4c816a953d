/*
 * Tests SendClearCommand. It sends its eleven bytes as eleven separate writes, ending on CR with
 * no line feed. When the sink stops taking bytes after four, it still attempts every byte and
 * reports how far it got.
 */
#include "stream/printer_commands.h"

#include <gtest/gtest.h>

#include "memory_sink.h"

namespace tavelin {
namespace {

using testing::Bytes;
using testing::MemorySink;

TEST(ClearCommand, ElevenBytesOneWriteEachNoLineFeed) {
    MemorySink sink;
    auto result = SendClearCommand(sink);
    EXPECT_EQ(sink.bytes,
              Bytes({0x7E, 0x4D, 0x44, 0x45, 0x4C, 0x2A, 0x0D, 0x7E, 0x58, 0x35, 0x0D}));
    EXPECT_EQ(sink.Count(MemorySink::Kind::Byte), 11u);
    EXPECT_EQ(sink.writes.size(), 11u);
    EXPECT_TRUE(result.Complete());
}

TEST(ClearCommand, TellsHowFarItGotWhenThePortStopsTakingBytes) {
    MemorySink sink;
    sink.acceptLimit = 4;
    auto result = SendClearCommand(sink);
    EXPECT_EQ(result.BytesSent, 4);
    EXPECT_EQ(result.TotalBytes, 11);
    // 11 bytes in total minus the 4 the sink kept gives 7 refused writes.
    EXPECT_EQ(result.RefusedWrites, 7);
    EXPECT_EQ(sink.bytes.size(), 4u);
    EXPECT_EQ(sink.attempts, 11u) << "every byte is attempted";
}

}  // namespace
}  // namespace tavelin
