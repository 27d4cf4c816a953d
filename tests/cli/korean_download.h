#pragma once
// The download most command line tests make: Korean at 16x16 in Unifont, font ID 3, quick to
// render, and what the printer must end up with.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "font/render_font_image.h"
#include "profiles/charset_profiles.h"
#include "profiles/image_layout.h"
#include "stream/download_framing.h"
#include "stream/stream_decoder.h"

namespace tavelin::testing {

inline const CharsetProfile& kKorean = ProfileByIndex(3);
inline const std::int64_t kKoreanStream =
    DownloadStreamLength({'F', 3, 16, std::int32_t(ImageLayoutOf(kKorean, 16).DoubleByteLength)},
                         ImageLayoutOf(kKorean, 16).ImageLength);

inline std::vector<std::string> KoreanDownload(const std::string& port) {
    return {"download", "--charset", "korean", "--size", "16", "--font",
            "Unifont",  "--font-id", "3",      "--port", port};
}

// The same font drawn straight into memory.
inline void ExpectUnifontKorean(const std::vector<std::uint8_t>& stream) {
    auto d = DecodeDownloadStream(stream);
    ASSERT_TRUE(d.Ok()) << d.Fault->What << " at " << d.Fault->Offset;
    EXPECT_EQ(d.FontId, 3);
    EXPECT_EQ(d.CellWidth, 16);
    Gauge gauge;
    auto want = RenderFontImage(kKorean, 16, ChosenFont{"Unifont", {}, HANGEUL_CHARSET, 0}, gauge);
    EXPECT_TRUE(std::ranges::equal(d.Image.Bytes(), want.image.Bytes()));
}

}  // namespace tavelin::testing
