// The store of port assignments: what it accepts, how the user's file and the system's combine,
// and that it writes only what it was asked to.
#include "port/port_assignments.h"

#include <gtest/gtest.h>

#include "port/target_status.h"
#include "temp_dir.h"

namespace tavelin {
namespace {

using testing::ReadBytes;
using testing::TempDir;
using testing::WriteText;

// The port name is upper-cased on parsing; the target is kept exactly as written.
TEST(PortAssignments, ParsesAnItemAndATargetThePortLayerAccepts) {
    const struct {
        std::string text, name, target;
    } good[] = {
        {"COM3=/dev/ttyUSB0", "COM3", "/dev/ttyUSB0"},
        {"com1=serial:/dev/ttyACM0?baud=9600", "COM1", "serial:/dev/ttyACM0?baud=9600"},
        {"lpt2=parallel:/dev/lp3", "LPT2", "parallel:/dev/lp3"},
        {"Usb=socket://192.168.1.20:9100", "USB", "socket://192.168.1.20:9100"},
        {"LPT1=cups:Labels", "LPT1", "cups:Labels"},
        {"COM4=file:/tmp/a=b.bin", "COM4", "file:/tmp/a=b.bin"},  // only the first '=' splits
    };
    for (const auto& c : good) {
        const auto a = ParseAssignment(c.text);
        EXPECT_EQ(a.name, c.name) << c.text;
        EXPECT_EQ(a.target, c.target) << c.text;
    }
}

// Each text must throw AssignmentError whose message contains the given fragment.
TEST(PortAssignments, RefusesWhatCannotBeAPortsTarget) {
    const struct {
        std::string text, said;
    } bad[] = {
        {"COM3", "NAME=TARGET"},
        {"COM9=/dev/ttyUSB0", "\"COM9\" is not a port"},
        {"=/dev/ttyUSB0", "is not a port"},
        {"COM3=", "--unassign COM3"},
        {"COM3=COM1", "cannot stand for another port"},
        {"COM3=bogus:thing", "is not a device or URI"},
        {"COM3=dev/ttyUSB0", "absolute device path"},
        {"COM3=socket://", "names no device"},
        {"COM3=/dev/ttyUSB0\n[ports]", "control character"},
    };
    for (const auto& c : bad) {
        try {
            ParseAssignment(c.text);
            // Reached only when ParseAssignment returned instead of throwing.
            ADD_FAILURE() << c.text << " was accepted";
        } catch (const AssignmentError& e) {
            EXPECT_NE(std::string(e.what()).find(c.said), std::string::npos)
                << c.text << ": " << e.what();
        }
    }
}

TEST(PortAssignments, ReadingPassesOverWhatIsNotAnAssignment) {
    std::vector<std::string> problems;
    // Only the [ports] section counts. COM9 (not a port) and LPT1=bogus:x each add a problem and
    // are left out, while "COM1=" is read as an empty target; A=1 under [other] is ignored.
    const auto read = ReadAssignments(
        "# "
        "mine\n[ports]\ncom3=/dev/ttyUSB0\nCOM9=/dev/ttyUSB1\nLPT1=bogus:x\nCOM1=\n[other]\nA=1\n",
        problems);
    EXPECT_EQ(read, (std::map<std::string, std::string>{{"COM3", "/dev/ttyUSB0"}, {"COM1", ""}}));
    EXPECT_EQ(problems.size(), 2u);
    problems.clear();
    // A section header without its closing bracket gives one problem and nothing read.
    EXPECT_TRUE(ReadAssignments("[ports\n", problems).empty());
    EXPECT_EQ(problems.size(), 1u);
}

// A value that is not UTF-8 must not read as "unassigned" without a word.
TEST(PortAssignments, AValueThatCannotBeReadIsNamedNotDropped) {
    std::vector<std::string> problems;
    // "\xff" is not valid UTF-8, so COM3's value cannot be read; COM4 is still read.
    const auto read = ReadAssignments("[ports]\nCOM3=/dev/tty\xff\nCOM4=/dev/ttyUSB1\n", problems);
    EXPECT_EQ(read, (std::map<std::string, std::string>{{"COM4", "/dev/ttyUSB1"}}));
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("COM3"), std::string::npos) << problems[0];
}

class AssignmentStore : public ::testing::Test {
  protected:
    TempDir dir;
    // One user file and a list of system files, each in folders that do not exist until something
    // is written there.
    AssignmentFiles files{dir / "user" / "tavelin" / "ports.conf",
                          {dir / "system" / "tavelin" / "ports.conf"}};
};

TEST_F(AssignmentStore, SavedAssignmentsComeBackAndComparePortNamesWithoutCase) {
    auto store = PortAssignments::Load(files);
    EXPECT_EQ(store.Resolve("COM3"), "COM3");  // nothing assigned: the item itself
    store.Assign(ParseAssignment("COM3=socket://127.0.0.1:9100"));
    // Saving creates the user file and its folders.
    store.Save();

    const auto again = PortAssignments::Load(files);
    EXPECT_EQ(again.Resolve("com3"), "socket://127.0.0.1:9100");
    EXPECT_EQ(again.Resolve("COM2"), "COM2");
    // A device path that is no port name resolves to itself.
    EXPECT_EQ(again.Resolve("/dev/ttyS2"), "/dev/ttyS2");
    EXPECT_TRUE(again.Problems().empty());
}

TEST_F(AssignmentStore, TheUsersFileWinsAndUnassigningHidesASystemAssignment) {
    // The system file assigns COM1 and LPT1; the user file assigns only LPT1, which must win.
    WriteText(files.system[0], "[ports]\nCOM1=/dev/ttyUSB0\nLPT1=file:/tmp/lpt1.bin\n");
    WriteText(files.user, "# kept by hand\n[ports]\nLPT1=/dev/usb/lp0\n");
    auto store = PortAssignments::Load(files);
    EXPECT_EQ(store.Resolve("COM1"), "/dev/ttyUSB0");
    EXPECT_EQ(store.Resolve("LPT1"), "/dev/usb/lp0");

    // Port names are matched without regard to case, so "com1" unassigns COM1.
    store.Unassign("com1");
    store.Unassign("LPT1");
    store.Save();
    const auto again = PortAssignments::Load(files);
    // Both go to their own devices again, whatever the system's file says.
    EXPECT_EQ(again.Resolve("COM1"), "COM1");
    EXPECT_EQ(again.Resolve("LPT1"), "LPT1");
    const auto bytes = ReadBytes(files.user);
    const std::string text(bytes.begin(), bytes.end());
    // Saving keeps the lines already in the user file, such as its comment.
    EXPECT_NE(text.find("# kept by hand"), std::string::npos) << text;
}

TEST_F(AssignmentStore, AnUnreadableUserFileIsAnErrorNotAnEmptyStore) {
    WriteText(files.user, "[ports\nCOM3=/dev/ttyUSB0\n");
    // A user file that cannot be parsed makes Load throw, while ReadAssignments only collects
    // problems.
    EXPECT_THROW(PortAssignments::Load(files), AssignmentError);
}

TEST_F(AssignmentStore, StatusTellsWhereAnItemGoesAndWhetherItIsThere) {
    // StatusOfItem looks for devices under these two folders in the temp dir; only dev/ttyS2
    // exists there.
    SysfsRoots roots{dir / "sys", dir / "dev"};
    WriteText(dir / "dev" / "ttyS2", "");
    auto store = PortAssignments::Load(files);
    auto com3 = StatusOfItem("COM3", store, roots);
    // With no assignment, COM3 goes to its own serial device, ttyS2 under the dev folder.
    EXPECT_EQ(com3.target, (dir / "dev" / "ttyS2").string());
    EXPECT_FALSE(com3.assigned);
    EXPECT_TRUE(com3.serial);
    EXPECT_EQ(com3.present, true);
    EXPECT_EQ(StatusOfItem("COM4", store, roots).present, false);

    store.Assign(ParseAssignment("COM3=socket://10.0.0.9:9100"));
    // An assigned serial: target makes LPT1 a serial item, and its device file is found.
    store.Assign(ParseAssignment("LPT1=serial:" + (dir / "dev" / "ttyS2").string() + "?baud=9600"));
    com3 = StatusOfItem("COM3", store, roots);
    EXPECT_TRUE(com3.assigned);
    EXPECT_FALSE(com3.serial);  // no baud rate for a network printer
    // No presence is given for a network target, so present has no value, not false.
    EXPECT_FALSE(com3.present.has_value());
    const auto lpt1 = StatusOfItem("LPT1", store, roots);
    EXPECT_TRUE(lpt1.serial);
    EXPECT_EQ(lpt1.present, true);
}

}  // namespace
}  // namespace tavelin
