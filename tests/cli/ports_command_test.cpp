/*
 * Checks the `ports` command at three levels: the table cli::PortTable builds from PortInfo
 * records, the list cli::PortNames gives for shell completion, and the real command run in-process
 * through RunTavelin, plain and with --names. Table checks find a row by the text it starts with,
 * which is what --port takes for that port: the name when one is set, the path otherwise, and USB
 * for a printer picked by USB.
 */
#include "cli/ports_command.h"
#include "table_row.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "port/port_codes.h"
#include "run_cli.h"

namespace tavelin {
namespace {

// GCC 12 at -O3 inlines the short-string assignments below and then reports a false
// -Wmaybe-uninitialized inside std::string; designated initialisers would trade it for
// -Wmissing-field-initializers. Only these fixtures are exempt.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

TEST(PortsCommand, TellsWhatToPassAndWhoMayOpenEachPort) {
    PortInfo com1;
    com1.path = "/dev/ttyS0";
    com1.name = "COM1";
    com1.exists = true;
    com1.group = "dialout";
    PortInfo adapter;
    adapter.path = "/dev/ttyUSB0";
    adapter.vendorId = 0x0403;
    adapter.productId = 0x6001;
    adapter.manufacturer = "FTDI";
    adapter.exists = adapter.accessible = true;
    PortInfo printer;
    printer.kind = PortInfo::Kind::UsbPrinter;
    printer.path = "/dev/usb/lp0";
    printer.exists = true;
    printer.pickedByUsb = true;
    printer.group = "lp";

    // com1 exists but is not accessible, so its row must name the group to join; adapter is
    // accessible, so its row says yes and shows its vendor and product ids as four hex digits
    // each, then its manufacturer.
    const auto table = cli::PortTable({com1, adapter, printer});
    // The row that starts with what --port takes.
    const auto line = [&](const std::string& start) {
        return testing::RowStartingWith(table, start);
    };
    EXPECT_NE(line("COM1").find("no: join group dialout"), std::string::npos) << table;
    EXPECT_NE(line("/dev/ttyUSB0").find("0403:6001 FTDI"), std::string::npos) << table;
    EXPECT_NE(line("/dev/ttyUSB0").find("yes"), std::string::npos) << table;
    EXPECT_NE(line("USB").find("/dev/usb/lp0"), std::string::npos) << table;
    EXPECT_NE(line("USB").find("join group lp"), std::string::npos) << table;
}

TEST(PortsCommand, ListsThisMachine) {
    auto run = testing::RunTavelin({"ports"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_FALSE(run.out.empty());
}

TEST(PortsCommand, NamesEveryPortOnceForCompletion) {
    PortInfo com1;
    com1.path = "/dev/ttyS0";
    com1.name = "COM1";
    PortInfo adapter;
    adapter.path = "/dev/ttyUSB0";
    PortInfo printer;
    printer.kind = PortInfo::Kind::UsbPrinter;
    printer.path = "/dev/usb/lp0";
    printer.pickedByUsb = true;
    CupsQueue queue;
    queue.name = "Zebra_ZD420";

    // The printer has pickedByUsb set, so it may appear only under the USB item and never by its
    // own path; the CUPS queue is listed with a cups: prefix.
    const auto names = cli::PortNames({com1, adapter, printer}, {queue});
    const auto count = [&](const std::string& name) {
        return std::count(names.begin(), names.end(), name);
    };
    // Each item once; USB is both the item and the printer found for it.
    for (const auto& name : PortItemNames()) EXPECT_EQ(count(name), 1) << name;
    EXPECT_EQ(count("/dev/ttyUSB0"), 1);
    EXPECT_EQ(count("cups:Zebra_ZD420"), 1);
    EXPECT_EQ(count("/dev/usb/lp0"), 0);  // reached as USB
}

#pragma GCC diagnostic pop

TEST(PortsCommand, PrintsOnlyNamesWhenAskedForThem) {
    auto run = testing::RunTavelin({"ports", "--names"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    std::istringstream lines(run.out);
    int count = 0;
    for (std::string line; std::getline(lines, line); ++count)
        EXPECT_TRUE(!line.empty() && line.find(' ') == std::string::npos) << line;
    // Each output line must be one non-empty word with no space, and there must be at least as
    // many lines as PortTable.size().
    EXPECT_GE(count, static_cast<int>(PortTable.size()));
}

}  // namespace
}  // namespace tavelin
