#include "port/cups/cups_target.h"

#include <gtest/gtest.h>

namespace tavelin {
namespace {

// One table row: a refusal leaves host, port and queue unused; the cups: form expects an empty
// host and port 0.
struct Case {
    const char* text;
    bool valid;
    const char* host;
    int port;
    const char* queue;
};

TEST(CupsTarget, ParsesTheTwoFormsAndRefusesTheRest) {
    // "%2D" must decode to '-'; queue names with spaces or a slash, /classes/ paths, extra path
    // parts and a missing host are all refused.
    const Case cases[] = {
        {"cups:Labels", true, "", 0, "Labels"},
        {"CUPS:Labels_2", true, "", 0, "Labels_2"},
        {"ipp://print.local/printers/Zebra", true, "print.local", 631, "Zebra"},
        {"ipp://127.0.0.1:8631/printers/Q", true, "127.0.0.1", 8631, "Q"},
        {"ipp://[::1]:631/printers/Q", true, "::1", 631, "Q"},
        {"ipp://h/printers/Shop%2DFloor", true, "h", 631, "Shop-Floor"},
        {"cups:", false, "", 0, ""},
        {"cups:two words", false, "", 0, ""},
        {"cups:a/b", false, "", 0, ""},
        {"ipp://host/printers/", false, "", 0, ""},
        {"ipp://host/classes/Q", false, "", 0, ""},
        {"ipp://host/printers/Q/extra", false, "", 0, ""},
        {"ipp:///printers/Q", false, "", 0, ""},
        {"socket://127.0.0.1:9100", false, "", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error;
        auto target = ParseCupsTarget(c.text, error);
        ASSERT_EQ(target.has_value(), c.valid) << error;
        if (!c.valid) {
            // Every refusal text contains "write ", telling the user what form to write instead.
            EXPECT_NE(error.find("write "), std::string::npos) << error;
            continue;
        }
        EXPECT_EQ(target->host, c.host);
        EXPECT_EQ(target->port, c.port);
        EXPECT_EQ(target->queue, c.queue);
        // The parsed target keeps the text exactly as given, including the scheme's case.
        EXPECT_EQ(target->text, c.text);
    }
}

TEST(CupsTarget, KnowsItsSchemes) {
    EXPECT_TRUE(IsCupsTarget("cups:Q"));
    EXPECT_TRUE(IsCupsTarget("IPP://h/printers/Q"));
    EXPECT_FALSE(IsCupsTarget("socket://h:9100"));
    EXPECT_FALSE(IsCupsTarget("file:/tmp/x"));
    EXPECT_FALSE(IsCupsTarget("COM1"));
}

}  // namespace
}  // namespace tavelin
