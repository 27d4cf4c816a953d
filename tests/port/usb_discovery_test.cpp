/*
 * Tests the walk that picks a USB printer path from registry keys under the USB printer class,
 * using a FakePlatform snapshot. Iface describes one interface key, and Add writes its Control,
 * Device Parameters and link keys. Each WalkCase lists interfaces in walk order with the path
 * expected when asking for port 1, so the cases spell out the rules for match, fallback and skip.
 * The other tests cover values of the wrong type, recognition of USB paths, and the links
 * UsbSymbolicLink builds.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "fake_platform.h"
#include "port/printer_port.h"
#include "port/usb/registry_reader.h"
#include "port/usb/usb_discovery.h"
#include "port/usb/usb_link.h"

namespace tavelin {
namespace {

using testing::FakePlatform;

// One interface key under the USB printer class, with the parts a case leaves out.
struct Iface {
    std::string name;
    // The defaults give a linked interface with Port Number 1, the port every walk case asks for,
    // so a bare Iface is an exact match.
    std::optional<int> linked = 1;
    std::optional<int> port = 1;
    std::optional<std::string> link = std::nullopt;  // default: "\\?\" + name
    // paramsKey false leaves out the whole Device Parameters key, which is different from leaving
    // out only its Port Number value.
    bool paramsKey = true;
    // false denies the "#" key after its value is written, so the link exists but cannot be read.
    bool linkKeyReadable = true;
    bool noLinkValue = false;
};

// Every key hangs off class\name\#. Control holds Linked, Device Parameters holds Port Number, and
// "#" holds SymbolicLink. A nullopt field leaves its value out entirely.
void Add(RegistrySnapshot& snap, const Iface& i) {
    const auto key = std::string(kUsbPrinterClassKey) + "\\" + i.name;
    snap.AddKey(key + "\\#\\Control");
    if (i.linked) snap.SetInteger(key + "\\#\\Control", "Linked", *i.linked);
    if (i.paramsKey) {
        snap.AddKey(key + "\\#\\Device Parameters");
        if (i.port) snap.SetInteger(key + "\\#\\Device Parameters", "Port Number", *i.port);
    }
    snap.AddKey(key + "\\#");
    if (!i.noLinkValue)
        snap.SetString(key + "\\#", "SymbolicLink", i.link.value_or("\\\\?\\" + i.name));
    if (!i.linkKeyReadable) snap.DenyKey(key + "\\#");
}

struct WalkCase {
    const char* what;
    std::vector<Iface> ifaces;
    std::string expected;
};

// gtest prints the description instead of the struct's raw bytes when a case fails.
void PrintTo(const WalkCase& c, std::ostream* os) {
    *os << c.what;
}

class UsbWalk : public ::testing::TestWithParam<WalkCase> {};

TEST_P(UsbWalk, FindsThePathTheRulesPick) {
    FakePlatform fake;
    // The class key must exist, or the walk returns empty before reading any interface.
    fake.registry.snapshot.AddKey(kUsbPrinterClassKey);
    for (const auto& i : GetParam().ifaces) Add(fake.registry.snapshot, i);
    EXPECT_EQ(FindUsbPrinterPath(fake.registry, 1), GetParam().expected);
}

const WalkCase kWalkCases[] = {
    {"no interface at all", {}, ""},
    {"second has the wanted port number",
     {{.name = "USB#VID_1957#A", .port = 2}, {.name = "USB#VID_1957#B", .port = 1}},
     "\\\\?\\USB#VID_1957#B"},
    {"no exact match: the first is the fallback",
     {{.name = "USB#VID_1957#A", .port = 2}, {.name = "USB#VID_0677#B", .port = 3}},
     "\\\\?\\USB#VID_1957#A"},
    {"missing Device Parameters, then an exact match",
     {{.name = "USB#VID_1957#A", .paramsKey = false}, {.name = "USB#VID_1957#B"}},
     "\\\\?\\USB#VID_1957#B"},
    {"missing Port Number value is a fallback",
     {{.name = "USB#VID_1957#A", .port = {}}},
     "\\\\?\\USB#VID_1957#A"},
    {"Linked 0 is ignored even alone", {{.name = "USB#VID_1957#A", .linked = 0}}, ""},
    {"no Linked value is ignored", {{.name = "USB#VID_1957#A", .linked = {}}}, ""},
    {"no vendor marker is ignored", {{.name = "USB#VID_04B8&PID_0005#A"}}, ""},
    {"marker in lower case qualifies",
     {{.name = "##?#usb#vid_1957&pid_0001#a"}},
     "\\\\?\\##?#usb#vid_1957&pid_0001#a"},
    {"marker anywhere in the name", {{.name = "XYZVID_0671"}}, "\\\\?\\XYZVID_0671"},
    {"exact match whose link key will not open: walk goes on to a later match",
     {{.name = "USB#VID_1957#A", .linkKeyReadable = false}, {.name = "USB#VID_1957#B"}},
     "\\\\?\\USB#VID_1957#B"},
    {"exact match whose link key will not open keeps an earlier fallback",
     {{.name = "USB#VID_1957#A", .port = 5}, {.name = "USB#VID_1957#B", .linkKeyReadable = false}},
     "\\\\?\\USB#VID_1957#A"},
    {"fallback whose link key will not open leaves the slot to the next",
     {{.name = "USB#VID_1957#A", .port = 5, .linkKeyReadable = false},
      {.name = "USB#VID_1957#B", .port = 6}},
     "\\\\?\\USB#VID_1957#B"},
    {"a later fallback never replaces the first",
     {{.name = "USB#VID_1957#A", .port = 2}, {.name = "USB#VID_1957#B", .port = 3}},
     "\\\\?\\USB#VID_1957#A"},
    {"an exact match replaces the fallback and ends the walk",
     {{.name = "USB#VID_1957#A", .port = 2},
      {.name = "USB#VID_1957#B", .port = 1},
      {.name = "USB#VID_1957#C", .port = 1}},
     "\\\\?\\USB#VID_1957#B"},
    {"a link of four characters gives the bare prefix",
     {{.name = "USB#VID_1957#A", .link = "abcd"}},
     "\\\\?\\"},
    {"no SymbolicLink on an exact match gives the bare prefix and ends the walk",
     {{.name = "USB#VID_1957#A", .noLinkValue = true}, {.name = "USB#VID_1957#B"}},
     "\\\\?\\"},
    {"the link loses its first four characters",
     {{.name = "USB#VID_1957#A", .link = "\\??\\USB#X"}},
     "\\\\?\\USB#X"},
};

// The descriptions contain spaces, which gtest test names cannot, so cases are named case0, case1
// and so on by index.
INSTANTIATE_TEST_SUITE_P(Cases, UsbWalk, ::testing::ValuesIn(kWalkCases),
                         [](const auto& param) { return "case" + std::to_string(param.index); });

// A missing class key gives an empty path, not an exception.
TEST(UsbWalkErrors, NoBaseKeyGivesEmpty) {
    FakePlatform fake;
    EXPECT_EQ(FindUsbPrinterPath(fake.registry, 1), "");
}

// Each block swaps one value for the wrong type. Unlike a missing value, which the walk skips,
// this throws RegistryError.
TEST(UsbWalkErrors, ValuesOfTheWrongTypeEscape) {
    const auto key = std::string(kUsbPrinterClassKey) + "\\USB#VID_1957#A";
    {
        FakePlatform fake;
        Add(fake.registry.snapshot, {.name = "USB#VID_1957#A"});
        fake.registry.snapshot.SetString(key + "\\#\\Control", "Linked", "1");
        EXPECT_THROW(FindUsbPrinterPath(fake.registry, 1), RegistryError);
    }
    {
        FakePlatform fake;
        Add(fake.registry.snapshot, {.name = "USB#VID_1957#A"});
        fake.registry.snapshot.SetBinary(key + "\\#\\Device Parameters", "Port Number");
        EXPECT_THROW(FindUsbPrinterPath(fake.registry, 1), RegistryError);
    }
    {
        FakePlatform fake;
        Add(fake.registry.snapshot, {.name = "USB#VID_1957#A"});
        fake.registry.snapshot.SetBinary(key + "\\#", "SymbolicLink");
        EXPECT_THROW(FindUsbPrinterPath(fake.registry, 1), RegistryError);
        // and it reaches the command through OpenPort, with the port closed
        TCom com(fake.platform);
        // OpenPort with the USB code runs the same walk. The error passes through to the caller
        // and leaves Handle null.
        EXPECT_THROW(com.OpenPort(kUsbPortCode, 100), RegistryError);
        EXPECT_EQ(com.Handle, nullptr);
    }
}

// The check is case-insensitive and looks only at characters 5 to 7. "\\?\" alone is too short,
// and in "\\?\LPT#USB" those characters are LPT.
TEST(UsbPath, RecognisedByUsbAtCharactersFiveToSeven) {
    EXPECT_TRUE(IsUsbPrinterPath("\\\\?\\USB#VID_1957"));
    EXPECT_TRUE(IsUsbPrinterPath("\\\\?\\usb"));
    EXPECT_TRUE(IsUsbPrinterPath("abcdUsBx"));
    EXPECT_FALSE(IsUsbPrinterPath("\\\\?\\"));
    EXPECT_FALSE(IsUsbPrinterPath("\\\\?\\LPT#USB"));
    EXPECT_FALSE(IsUsbPrinterPath("/dev/usb/lp0"));
    EXPECT_FALSE(IsUsbPrinterPath("COM1"));
}

TEST(UsbLink, LeadsBackToTheNode) {
    // The serial "A1#&x\y" holds '#', '&' and '\', yet the node still parses back, so such
    // characters in a serial do not break the link.
    for (const UsbPrinterId& id :
         {UsbPrinterId{0x1957, 0x0001, "A1#&x\\y", 0}, UsbPrinterId{0x067b, 0x2305, "", 12}}) {
        const auto link = UsbSymbolicLink(id);
        EXPECT_TRUE(link.starts_with("\\\\?\\USB#VID_"));
        EXPECT_TRUE(IsUsbPrinterPath(link));
        EXPECT_EQ(UsbPrinterNodeOfPath(link), id.node) << link;
    }
    // Ids are four upper-case hex digits. With an empty serial only LPn is written before the
    // interface class.
    EXPECT_EQ(UsbSymbolicLink({0x067b, 0x2305, "", 3}),
              "\\\\?\\USB#VID_067B&PID_2305#LP3#{28d78fad-5a12-11d1-ae5b-0000f803a8c2}");
    // A link with no LPn part, or a Linux node path, gives no node.
    EXPECT_EQ(UsbPrinterNodeOfPath("\\\\?\\USB#VID_1957#nothing#{x}"), std::nullopt);
    EXPECT_EQ(UsbPrinterNodeOfPath("/dev/usb/lp0"), std::nullopt);
}

}  // namespace
}  // namespace tavelin
