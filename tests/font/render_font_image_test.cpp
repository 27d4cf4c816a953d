/*
 * Checks RenderFontImage, which draws a whole font image for a charset profile and cell size by
 * running the profile's double-byte passes and then its single-byte pass. It returns the image,
 * DoubleByteLength (the byte offset where single-byte glyphs begin) and missingGlyphs. Rendered
 * caches one result per face, profile and cell, so each full render runs once per test process.
 * The tests check image lengths, glyph order within and across passes, the single-byte layout, and
 * that a two-thread render matches the operations run one after another. They also check gauge
 * steps, missing-glyph counts and refusals.
 */
#include "font/render_font_image.h"

#include <gtest/gtest.h>

#include <map>

#include "font/font_error.h"
#include "font/glyph_operations.h"
#include "profiles/charset_profiles.h"
#include "render_test_support.h"

namespace tavelin {
namespace {

using test::DrawAlone;
using test::Font;
using test::RecordingGauge;

// Whole images are rendered once per font, profile and size and shared by the tests.
const RenderResult& Rendered(const char* face, int profile, int cell) {
    // The cache lives for the process; references into a std::map stay valid when later keys are
    // added.
    static std::map<std::tuple<std::string, int, int>, RenderResult> cache;
    auto key = std::make_tuple(std::string(face), profile, cell);
    auto it = cache.find(key);
    if (it == cache.end()) {
        const auto& p = ProfileByIndex(profile);
        Gauge gauge;
        // The font takes the first character set the profile accepts.
        it = cache.emplace(key, RenderFontImage(p, cell, Font(face, p.Accepted()[0]), gauge)).first;
    }
    return it->second;
}

std::vector<std::uint8_t> Slice(const RenderResult& r, std::size_t glyph, std::size_t glyphBytes,
                                std::size_t start = 0) {
    // start is a byte offset, such as DoubleByteLength to reach the single-byte part.
    auto at = r.image.Bytes().subspan(start + glyph * glyphBytes, glyphBytes);
    return {at.begin(), at.end()};
}

TEST(RenderFontImage, LengthsForEveryProfileAndSize) {
    struct Case {
        int profile, cell;
        std::int64_t doubleByte, total;
    };
    // total − doubleByte is the single-byte part: for profile 0 at 16, 2048 = 128 glyphs × 16
    // bytes; for profile 2 at 16, 3072 = 192 × 16, kana included.
    const Case cases[] = {
        {0, 16, 437088, 439136}, {0, 24, 983448, 989592}, {1, 16, 261696, 263744},
        {1, 24, 588816, 594960}, {2, 16, 362880, 365952}, {2, 24, 816480, 825696},
        {3, 16, 279744, 281792}, {3, 24, 629424, 635568},
    };
    for (const auto& c : cases) {
        const auto& r = Rendered(test::kUnifont, c.profile, c.cell);
        EXPECT_EQ(r.DoubleByteLength, c.doubleByte) << c.profile << " " << c.cell;
        EXPECT_EQ(r.image.Length(), c.total) << c.profile << " " << c.cell;
    }
}

TEST(RenderFontImage, Big5TrailsJumpFrom7EToA1AndPassesFollowEachOther) {
    const auto& r = Rendered(test::kUMingTW, 0, 16);
    auto big5 = Font(test::kUMingTW, CHINESEBIG5_CHARSET);
    auto glyph = [&](int lead, int trail) {
        return DrawAlone(big5, 16, 16, {char(lead), char(trail)}, false);
    };
    // Lead A4 is the fourth of pass 1: 3 x 157 glyphs before it.
    std::size_t a4 = 3 * 157;
    EXPECT_EQ(Slice(r, a4 + 0, 32), glyph(0xA4, 0x40));
    // Trail 7E at index 62 is followed directly by A1 at 63: codes 7F to A0 get no cell.
    EXPECT_EQ(Slice(r, a4 + 62, 32), glyph(0xA4, 0x7E));
    EXPECT_EQ(Slice(r, a4 + 63, 32), glyph(0xA4, 0xA1));
    EXPECT_EQ(Slice(r, a4 + 156, 32), glyph(0xA4, 0xFE));
    // Pass 1 holds 38 leads; C6FE is its last glyph and C940 the first of pass 2.
    EXPECT_EQ(Slice(r, 38 * 157 - 1, 32), glyph(0xC6, 0xFE));
    EXPECT_EQ(Slice(r, 38 * 157, 32), glyph(0xC9, 0x40));
    // The neighbours must differ, or the two equalities above could pass on identical glyphs.
    EXPECT_NE(glyph(0xC6, 0xFE), glyph(0xC9, 0x40));
    EXPECT_EQ(test::InkCount(glyph(0xC9, 0x40)) > 0, true);
    // The single-byte part starts at the double-byte length with code 0: all zero.
    auto ascii = Slice(r, 0, 16, static_cast<std::size_t>(r.DoubleByteLength));
    EXPECT_EQ(ascii, std::vector<std::uint8_t>(16, 0));
    // Single-byte glyphs are 8 × 16, or 16 bytes, indexed by code, so 'A' starts 0x410 bytes past
    // DoubleByteLength.
    EXPECT_EQ(Slice(r, 'A', 16, static_cast<std::size_t>(r.DoubleByteLength)),
              DrawAlone(big5, 8, 16, "A", true));
}

TEST(RenderFontImage, KanaFollowCode7FAndCodeA0IsEmpty) {
    // Profile 2 at 24 uses single-byte cells of 16 × 24 (48 bytes) and double-byte cells of 24 ×
    // 24 (72 bytes).
    const auto& r = Rendered(test::kUnifont, 2, 24);
    auto start = static_cast<std::size_t>(r.DoubleByteLength);
    auto font = Font(test::kUnifont, SHIFTJIS_CHARSET);
    EXPECT_EQ(Slice(r, 0, 48, start), std::vector<std::uint8_t>(48, 0));  // code 0
    EXPECT_EQ(Slice(r, 0x7E, 48, start), DrawAlone(font, 16, 24, "~", true));
    EXPECT_EQ(Slice(r, 0x7F, 48, start), DrawAlone(font, 16, 24, "\x7F", true));
    // Kana codes follow 0x7F, so index = code − 32: 0xA0 gives 128, 0xA1 gives 129 and 0xDF gives
    // 191.
    EXPECT_EQ(Slice(r, 128, 48, start), std::vector<std::uint8_t>(48, 0));  // 0xA0
    EXPECT_EQ(Slice(r, 129, 48, start), DrawAlone(font, 16, 24, "\xA1", true));
    EXPECT_GT(test::InkCount(Slice(r, 129, 48, start)), 0);
    EXPECT_EQ(Slice(r, 191, 48, start), DrawAlone(font, 16, 24, "\xDF", true));
    // Trail 7F of a lead has a cell of its own, empty since Shift-JIS has no character there.
    std::size_t lead88 = 7 * 189;
    EXPECT_EQ(Slice(r, lead88 + 0x3F, 72), std::vector<std::uint8_t>(72, 0));
    EXPECT_EQ(Slice(r, lead88 + 0x5F, 72), DrawAlone(font, 24, 24, "\x88\x9F", false));
}

TEST(RenderFontImage, ThreadsDrawWhatTheOperationsDrawOneAfterAnother) {
    struct Case {
        int profile, cell;
        const char* face;
        FontStyle style;
    };
    const Case cases[] = {
        {0, 16, test::kUMingTW, {true, true, false, true}},
        {2, 16, test::kUnifont, {false, false, true, false}},
        {3, 24, test::kUnifont, {true, false, false, false}},
    };
    for (const auto& c : cases) {
        const auto& p = ProfileByIndex(c.profile);
        auto font = Font(c.face, p.Accepted()[0], c.style);
        RecordingGauge sequentialGauge;
        FontImage sequential;
        int missing = 0;
        for (const auto& pass : p.Passes()) {
            // Each pass names its loop, and every operation returns a result that carries a
            // missing count.
            auto op = pass.Loop == GlyphLoop::AddBig5Glyphs ? AddBig5Glyphs : AddDoubleByteGlyphs;
            missing += op(sequential, pass.LeadFirst, pass.TrailFirst, pass.LeadLast,
                          pass.TrailLast, c.cell, font, sequentialGauge)
                           .missing;
        }
        auto single =
            p.SingleBytePass == SingleByteLoop::AddKanaGlyphs ? AddKanaGlyphs : AddAsciiGlyphs;
        missing += single(sequential, c.cell, font, sequentialGauge).missing;

        RecordingGauge threadedGauge;
        // The trailing 2 selects the threaded render this test compares against the
        // one-after-another run.
        auto threaded = RenderFontImage(p, c.cell, font, threadedGauge, 2);
        EXPECT_TRUE(std::equal(sequential.Bytes().begin(), sequential.Bytes().end(),
                               threaded.image.Bytes().begin(), threaded.image.Bytes().end()))
            << p.Name << " " << c.cell;
        EXPECT_EQ(threaded.missingGlyphs, missing);
        // The gauge calls must match the one-after-another log exactly, in both order and values.
        EXPECT_EQ(threadedGauge.log, sequentialGauge.log);
    }
}

TEST(RenderFontImage, GaugeStepsPerLeadAndPerGlyph) {
    RecordingGauge gauge;
    // The gauge starts hidden with an empty log, so only calls made by the render are recorded.
    gauge.SetVisible(false);
    gauge.log.clear();
    RenderFontImage(ProfileByIndex(1), 16, Font(test::kUnifont, GB2312_CHARSET), gauge);
    // GB: one pass of 87 leads that leaves the gauge hidden, then 128 ASCII glyphs shown.
    int leadSteps = 0, glyphSteps = 0, last = 0;
    // Each log entry is min, max, progress and whether the gauge was visible.
    for (auto [min, max, progress, visible] : gauge.log) {
        EXPECT_EQ(min, 0);
        EXPECT_LE(progress, max);
        // A step of one toward 87 is a lead step; a step toward 128 is a glyph step.
        if (progress == last + 1 && max == 87) {
            ++leadSteps;
            EXPECT_FALSE(visible);
        } else if (progress == last + 1 && max == 128) {
            ++glyphSteps;
            EXPECT_TRUE(visible);
        } else {
            // Every other entry either resets to 0 or repeats the last value.
            EXPECT_TRUE(progress == 0 || progress == last) << "jumped to " << progress;
        }
        last = progress;
    }
    EXPECT_EQ(leadSteps, 87);
    EXPECT_EQ(glyphSteps, 128);
    EXPECT_EQ(std::get<2>(gauge.log.back()), 128);
}

TEST(RenderFontImage, CountsCodesWithoutAGlyph) {
    // Big5 A3C0-A3FE hold no character but the euro sign at A3E1: 62 empty cells at least.
    const auto& r = Rendered(test::kUMingTW, 0, 16);
    EXPECT_GE(r.missingGlyphs, 62);
    EXPECT_LT(r.missingGlyphs, 80);
    // A3 is the third lead (2 × 157 cells before it), and trail C0 is cell 63 + (C0 − A1) = C0 −
    // 0x62 within it.
    EXPECT_EQ(Slice(r, 2 * 157 + (0xC0 - 0x62), 32), std::vector<std::uint8_t>(32, 0));  // A3C0
    EXPECT_GT(test::InkCount(Slice(r, 2 * 157 + (0xE1 - 0x62), 32)), 0);                 // A3E1
}

TEST(RenderFontImage, RefusesAnUnknownFaceAndAForeignCharacterSet) {
    Gauge gauge;
    try {
        RenderFontImage(ProfileByIndex(0), 24, Font("No Such Family", CHINESEBIG5_CHARSET), gauge);
        FAIL() << "no error";
    } catch (const FontError& e) {
        // The error must name the family that was not found.
        EXPECT_NE(std::string(e.what()).find("No Such Family"), std::string::npos);
    }
    // The GB2312 profile refuses a font chosen for Big5.
    EXPECT_THROW(
        RenderFontImage(ProfileByIndex(1), 24, Font(test::kUMingTW, CHINESEBIG5_CHARSET), gauge),
        FontError);
    // 20 is not a cell size the render accepts, so it throws invalid_argument.
    EXPECT_THROW(
        RenderFontImage(ProfileByIndex(0), 20, Font(test::kUMingTW, CHINESEBIG5_CHARSET), gauge),
        std::invalid_argument);
}

}  // namespace
}  // namespace tavelin
