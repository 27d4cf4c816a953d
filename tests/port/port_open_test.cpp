/*
 * These tests check how TCom opens numbered ports, USB printers and target texts on a fake
 * platform. For each open they check what is left behind: the handle, DeviceName, PortKind, the
 * line settings applied, the CTS readings and the first failure with its description. Port item
 * indices map to codes and names, and names map back to codes. A serial open applies 9600 baud
 * with codes 0/8/0, a 4096-byte output queue and a CTS wait, while parallel ports and linked USB
 * printers get none of these. SetPortState turns parity letters and stop-bit counts into codes,
 * and it throws PortStateError with an exact text when the line refuses.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include "fake_platform.h"
#include "port/port_assignments.h"
#include "port/printer_port.h"
#include "port/usb/usb_discovery.h"

namespace tavelin {
namespace {

using testing::FakeLine;
using testing::FakePlatform;

constexpr int kFactor = TCom::kDefaultTimeoutFactor;

TEST(PortCodes, ItemIndexToCode) {
    // Index 5 maps to code 6 (LPT2) and index 6 to 300 (USB), so no item has code 5.
    const PortCode expected[] = {0, 1, 2, 3, 4, 6, 300};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(PortCodeOf(i), expected[i]) << i;
}

// Each item name must lead back to its index's code and to itself. The lowercase "usb" must also
// give the USB code, while a caption with extra text and the empty string give no code.
TEST(PortCodes, ItemNamesAreWhatOneTypesAndLeadBackToTheirCodes) {
    const std::vector<std::string> expected = {"LPT1", "COM1", "COM2", "COM3",
                                               "COM4", "LPT2", "USB"};
    const auto names = PortItemNames();
    EXPECT_EQ(names, expected);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(PortCodeOfName(names[std::size_t(i)]), PortCodeOf(i)) << names[std::size_t(i)];
        EXPECT_EQ(PortItemName(names[std::size_t(i)]), names[std::size_t(i)]);
    }
    EXPECT_EQ(PortCodeOfName("usb"), kUsbPortCode);
    EXPECT_FALSE(PortCodeOfName("USB(32bits only)").has_value());  // a caption, not a name
    EXPECT_FALSE(PortCodeOfName("").has_value());
}

TEST(OpenPort, NamesAndKindsOfTheSevenPorts) {
    struct Case {
        PortCode code;
        const char* name;
        std::int32_t kind;
        bool serial;
    };
    // PortKind equals the code for COM ports and is 0 for both LPT ports, and only COM ports count
    // as serial.
    for (const auto& c : {Case{0, "LPT1", 0, false}, Case{1, "COM1", 1, true},
                          Case{4, "COM4", 4, true}, Case{6, "LPT2", 0, false}}) {
        FakePlatform fake;
        auto line = fake.devices.Add(c.name);
        TCom com(fake.platform);
        EXPECT_TRUE(com.OpenPort(c.code, kFactor)) << c.name;
        EXPECT_NE(com.Handle, nullptr);
        EXPECT_EQ(com.DeviceName, c.name);
        EXPECT_EQ(com.PortKind, c.kind);
        EXPECT_EQ(com.IsSerial(), c.serial);
        EXPECT_EQ(com.PollCount, 0);
        EXPECT_FALSE(com.FirstFailure().has_value());
        // A parallel port gets no line settings at all.
        EXPECT_EQ(line->statesSet.empty(), !c.serial) << c.name;
    }
}

// No device was added, so the open fails with ENOENT. DeviceName and PortKind are still set, and
// the description maps LPT1 to /dev/lp0.
TEST(OpenPort, MissingParallelPortFailsAndSaysWhy) {
    FakePlatform fake;
    TCom com(fake.platform);
    EXPECT_FALSE(com.OpenPort(0, kFactor));
    EXPECT_EQ(com.Handle, nullptr);
    EXPECT_EQ(com.DeviceName, "LPT1");
    EXPECT_EQ(com.PortKind, 0);
    ASSERT_TRUE(com.FirstFailure().has_value());
    EXPECT_EQ(com.FirstFailure().value().error, ENOENT);
    EXPECT_EQ(com.FirstFailure().value().Describe(),
              "/dev/lp0 (LPT1) does not exist: is there a parallel port, with its driver loaded "
              "(modprobe lp)?");
}

TEST(OpenPort, MissingSerialPortSaysToPlugTheAdapterIn) {
    FakePlatform fake;
    TCom com(fake.platform);
    // Code 3 is COM3, and the message puts it at /dev/ttyS2: COMn is looked for as /dev/ttyS(n-1).
    EXPECT_FALSE(com.OpenPort(3, kFactor));
    EXPECT_EQ(com.FirstFailure().value().Describe(),
              "/dev/ttyS2 (COM3) does not exist: is the adapter plugged in?");
}

// Parity code 0 and stop-bit code 0 are what SetPortState gives for 'n' and 1 stop bit (see
// ParityAndStopBitCodes). With CTS already up, the wait takes exactly one reading.
TEST(OpenPort, SerialOpenSetsUpTheLine) {
    FakePlatform fake;
    auto line = fake.devices.Add("COM2");
    TCom com(fake.platform);
    ASSERT_TRUE(com.OpenPort(2, kFactor));
    ASSERT_EQ(line->statesSet.size(), 1u);
    EXPECT_EQ(line->statesSet[0].BaudRate, 9600u);
    EXPECT_EQ(line->statesSet[0].Parity, 0);
    EXPECT_EQ(line->statesSet[0].ByteSize, 8);
    EXPECT_EQ(line->statesSet[0].StopBits, 0);
    EXPECT_EQ(line->outputQueuesSet, std::vector<std::uint32_t>{4096});
    EXPECT_EQ(line->ctsReads, 1);
}

TEST(OpenPort, CtsThatStaysLowFailsAfterFourWholeSecondsAndCloses) {
    FakePlatform fake;
    auto line = fake.devices.Add("COM3");
    line->cts = Cts::Low;
    TCom com(fake.platform);
    // A CTS wait that runs out closes the port again: the handle is null and the fake line is no
    // longer open.
    EXPECT_FALSE(com.OpenPort(3, kFactor));
    EXPECT_EQ(com.Handle, nullptr);
    EXPECT_FALSE(line->open);
    // The clock moves 0.5 s a reading; the limit is tested before the CTS bit of the same
    // reading, and 4 whole seconds end the wait.
    EXPECT_EQ(line->ctsReads, 8);
    ASSERT_TRUE(com.FirstFailure().has_value());
    EXPECT_NE(com.FirstFailure().value().reason.find("clear-to-send (CTS)"), std::string::npos);
}

TEST(OpenPort, CtsComingUpInTimeOpens) {
    FakePlatform fake;
    auto line = fake.devices.Add("COM1");
    line->cts = Cts::Asserted;
    TCom com(fake.platform);
    EXPECT_TRUE(com.OpenPort(1, kFactor));
    EXPECT_EQ(line->ctsReads, 1);
}

TEST(OpenPort, UsbPortFoundOpensAtOnceWithoutLineSettings) {
    FakePlatform fake;
    const std::string base(kUsbPrinterClassKey);
    fake.registry.snapshot.SetInteger(base + "\\USB#VID_1957#1\\#\\Control", "Linked", 1);
    fake.registry.snapshot.SetInteger(base + "\\USB#VID_1957#1\\#\\Device Parameters",
                                      "Port Number", 1);
    fake.registry.snapshot.SetString(base + "\\USB#VID_1957#1\\#", "SymbolicLink",
                                     "\\??\\USB#VID_1957#1");
    auto line = fake.devices.Add("\\\\?\\USB#VID_1957#1");
    line->cts = Cts::Low;  // never looked at
    TCom com(fake.platform);
    EXPECT_TRUE(com.OpenPort(kUsbPortCode, kFactor));
    EXPECT_EQ(com.PortKind, 300);
    EXPECT_EQ(com.DeviceName, "\\\\?\\USB#VID_1957#1");
    EXPECT_TRUE(line->statesSet.empty());
    EXPECT_TRUE(line->outputQueuesSet.empty());
    EXPECT_EQ(line->ctsReads, 0);
    EXPECT_TRUE(fake.messages.shown.empty());
    com.SetBaudRate(19200);  // no line, no message
    EXPECT_TRUE(line->statesSet.empty());
    EXPECT_TRUE(fake.messages.shown.empty());
}

TEST(OpenPort, UsbPortWithoutAPrinterFailsAndSaysSo) {
    FakePlatform fake;
    TCom com(fake.platform);
    // With an empty registry snapshot no printer is found. PortKind is still 300, and the message
    // names the sysfs class directory it looked under.
    EXPECT_FALSE(com.OpenPort(kUsbPortCode, kFactor));
    EXPECT_EQ(com.PortKind, 300);
    EXPECT_EQ(com.Handle, nullptr);
    ASSERT_TRUE(com.FirstFailure().has_value());
    EXPECT_EQ(com.FirstFailure().value().Describe(),
              "USB found no printer (none under /sys/class/usbmisc): is it plugged in and "
              "switched on?");
}

// A link without "USB" in it still opens, but "USB not ready" goes to the sink set with
// SetMessageSink and not to the platform's messages. The output queue is set once, but no line
// state is applied and no CTS reading is taken.
TEST(OpenPort, UsbPathWithoutUsbInItShowsUsbNotReady) {
    FakePlatform fake;
    const std::string key = std::string(kUsbPrinterClassKey) + "\\VID_0677#odd";
    fake.registry.snapshot.SetInteger(key + "\\#\\Control", "Linked", 1);
    fake.registry.snapshot.SetString(key + "\\#", "SymbolicLink", "\\??\\LPT#VID_0677");
    auto line = fake.devices.Add("\\\\?\\LPT#VID_0677");
    TCom com(fake.platform);
    testing::FakeMessages window;
    com.SetMessageSink(window);
    EXPECT_TRUE(com.OpenPort(kUsbPortCode, kFactor));
    EXPECT_EQ(window.shown, std::vector<std::string>{"USB not ready"});
    EXPECT_TRUE(fake.messages.shown.empty());
    EXPECT_TRUE(line->statesSet.empty());
    // The rest of the serial setup still runs; the name is no COM port, so no CTS wait.
    EXPECT_EQ(line->outputQueuesSet.size(), 1u);
    EXPECT_EQ(line->ctsReads, 0);
}

TEST(OpenPort, UsbPathLongerThan511IsRefused) {
    FakePlatform fake;
    const std::string key = std::string(kUsbPrinterClassKey) + "\\USB#VID_1957#long";
    fake.registry.snapshot.SetInteger(key + "\\#\\Control", "Linked", 1);
    fake.registry.snapshot.SetString(key + "\\#", "SymbolicLink",
                                     "\\??\\USB#" + std::string(600, 'a'));
    TCom com(fake.platform);
    EXPECT_FALSE(com.OpenPort(kUsbPortCode, kFactor));
    EXPECT_TRUE(fake.devices.opened.empty());
    ASSERT_TRUE(com.FirstFailure().has_value());
    EXPECT_EQ(com.FirstFailure().value().error, ENAMETOOLONG);

    // 511 characters still fit.
    fake.registry.snapshot.SetString(key + "\\#", "SymbolicLink",
                                     "\\??\\USB#" + std::string(511 - 8, 'a'));
    TCom fits(fake.platform);
    fits.OpenPort(kUsbPortCode, kFactor);
    EXPECT_EQ(fake.devices.opened.size(), 1u);
    EXPECT_EQ(fits.DeviceName.size(), 511u);
}

TEST(OpenTarget, PortNamesGoToTheirCodesInAnyCase) {
    struct Case {
        const char* target;
        const char* name;
        std::int32_t kind;
    };
    // Port names are matched without regard to case, and the stored DeviceName is the upper-case
    // item name.
    for (const auto& c :
         {Case{"lpt2", "LPT2", 0}, Case{"Com3", "COM3", 3}, Case{"LPT1", "LPT1", 0}}) {
        FakePlatform fake;
        fake.devices.Add(c.name);
        TCom com(fake.platform);
        EXPECT_TRUE(com.OpenTarget(c.target, kFactor)) << c.target;
        EXPECT_EQ(com.DeviceName, c.name);
        EXPECT_EQ(com.PortKind, c.kind);
    }
}

// Both devices are registered with an explicit kind. The serial device gets the COM setup, and
// SetBaudRate applies a new state at the new rate. The socket is not serial, so SetBaudRate
// applies no state and no CTS reading is taken.
TEST(OpenTarget, OtherTextsOpenThroughTheirBackendWithTheirKind) {
    FakePlatform fake;
    auto tty = fake.devices.Add("/dev/ttyUSB0", kSerialDeviceKind);
    auto sock = fake.devices.Add("socket://printer", kSocketKind);
    {
        TCom com(fake.platform);
        ASSERT_TRUE(com.OpenTarget("/dev/ttyUSB0", kFactor));
        EXPECT_EQ(com.DeviceName, "/dev/ttyUSB0");
        EXPECT_EQ(com.PortKind, kSerialDeviceKind);
        EXPECT_TRUE(com.IsSerial());
        // A serial device gets the serial setup of a COM port.
        EXPECT_EQ(tty->statesSet.size(), 1u);
        EXPECT_EQ(tty->outputQueuesSet, std::vector<std::uint32_t>{4096});
        com.SetBaudRate(115200);
        EXPECT_EQ(tty->statesSet.back().BaudRate, 115200u);
    }
    {
        TCom com(fake.platform);
        ASSERT_TRUE(com.OpenTarget("socket://printer", kFactor));
        EXPECT_EQ(com.PortKind, kSocketKind);
        EXPECT_FALSE(com.IsSerial());
        com.SetBaudRate(115200);
        EXPECT_TRUE(sock->statesSet.empty());
        EXPECT_EQ(sock->ctsReads, 0);
    }
}

// The second close does nothing more. The name and kind are kept for messages, and the line was
// opened only once.
TEST(ClosePort, TwiceIsHarmlessAndKeepsNameAndKind) {
    FakePlatform fake;
    auto line = fake.devices.Add("COM4");
    TCom com(fake.platform);
    ASSERT_TRUE(com.OpenPort(4, kFactor));
    com.ClosePort();
    EXPECT_EQ(com.Handle, nullptr);
    EXPECT_FALSE(line->open);
    com.ClosePort();
    EXPECT_EQ(com.DeviceName, "COM4");
    EXPECT_EQ(com.PortKind, 4);
    EXPECT_EQ(line->opens, 1);
}

// Opening a second port on the same TCom closes the first before the new one is open.
TEST(ClosePort, OpeningAgainClosesFirst) {
    FakePlatform fake;
    auto first = fake.devices.Add("COM1");
    auto second = fake.devices.Add("LPT1");
    TCom com(fake.platform);
    ASSERT_TRUE(com.OpenPort(1, kFactor));
    ASSERT_TRUE(com.OpenPort(0, kFactor));
    EXPECT_FALSE(first->open);
    EXPECT_TRUE(second->open);
}

// From these cases: 'n', 'N' and unknown letters give parity code 0, 'o' and 'O' give 1, and 'e'
// and 'E' give 2. One stop bit gives code 0, two give 2, and 0 or 3 give 0. Data bits and baud
// rate pass through unchanged, and each call appends one state, so back() is the latest.
TEST(SetPortState, ParityAndStopBitCodes) {
    struct Case {
        char parity;
        int stopBits;
        std::uint8_t parityCode;
        std::uint8_t stopCode;
    };
    FakePlatform fake;
    auto line = fake.devices.Add("COM1");
    TCom com(fake.platform);
    ASSERT_TRUE(com.OpenPort(1, kFactor));
    for (const auto& c :
         {Case{'n', 1, 0, 0}, Case{'N', 2, 0, 2}, Case{'o', 1, 1, 0}, Case{'O', 1, 1, 0},
          Case{'e', 1, 2, 0}, Case{'E', 1, 2, 0}, Case{'x', 3, 0, 0}, Case{'m', 0, 0, 0}}) {
        com.SetPortState(2400, c.parity, 7, c.stopBits);
        const auto& s = line->statesSet.back();
        EXPECT_EQ(s.Parity, c.parityCode) << c.parity;
        EXPECT_EQ(s.StopBits, c.stopCode) << c.stopBits;
        EXPECT_EQ(s.ByteSize, 7);
        EXPECT_EQ(s.BaudRate, 2400u);
    }
}

// The message gives the system's error text, then the settings as codes after translation: 'x'
// becomes parity 0 and 3 stop bits become code 0.
TEST(SetPortState, RefusedSettingsThrowTheExactMessage) {
    FakePlatform fake;
    auto line = fake.devices.Add("COM1");
    TCom com(fake.platform);
    ASSERT_TRUE(com.OpenPort(1, kFactor));
    line->setStateOk = false;
    try {
        com.SetPortState(9600, 'x', 7, 3);
        FAIL() << "no exception";
    } catch (const PortStateError& e) {
        EXPECT_STREQ(e.what(),
                     "Set port state fault because Invalid argument\n"
                     "Baudrate=9600;Parity=0;Data length=7;Stop bits=0");
    }
    EXPECT_NE(com.Handle, nullptr);  // stays open until the object goes
    // FormatLastError gives the same error text that the exception message used.
    EXPECT_EQ(com.FormatLastError(), "Invalid argument");
}

// The failed open leaves no handle, so SetBaudRate throws with "Bad file descriptor". The message
// shows the defaults of parity 0, 8 data bits and stop code 0 next to the requested rate.
TEST(SetPortState, BaudRateAfterAFailedComOpenThrows) {
    FakePlatform fake;
    TCom com(fake.platform);
    EXPECT_FALSE(com.OpenPort(2, kFactor));
    try {
        com.SetBaudRate(19200);
        FAIL() << "no exception";
    } catch (const PortStateError& e) {
        EXPECT_STREQ(e.what(),
                     "Set port state fault because Bad file descriptor\n"
                     "Baudrate=19200;Parity=0;Data length=8;Stop bits=0");
    }
    // The first failure stays the open's.
    EXPECT_EQ(com.FirstFailure().value().error, ENOENT);
}

// The line refuses its settings during the open itself, so the exception leaves OpenPort and the
// handle stays set.
TEST(SetPortState, RefusalDuringTheOpenEscapesTheOpen) {
    FakePlatform fake;
    auto line = fake.devices.Add("COM1");
    line->setStateOk = false;
    TCom com(fake.platform);
    EXPECT_THROW(com.OpenPort(1, kFactor), PortStateError);
    EXPECT_NE(com.Handle, nullptr);
}

// For LPT1 and LPT2, SetBaudRate reads no line state, applies none and shows no message.
TEST(SetPortState, ParallelPortsHaveNoLineSettings) {
    for (const char* name : {"LPT1", "LPT2"}) {
        FakePlatform fake;
        auto line = fake.devices.Add(name);
        TCom com(fake.platform);
        ASSERT_TRUE(com.OpenTarget(name, kFactor));
        com.SetBaudRate(19200);
        EXPECT_TRUE(line->statesSet.empty());
        EXPECT_EQ(line->getStateCalls, 0);
        EXPECT_TRUE(fake.messages.shown.empty());
    }
}

}  // namespace
}  // namespace tavelin
