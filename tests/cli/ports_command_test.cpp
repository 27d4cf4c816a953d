#include "cli/ports_command.h"
#include "table_row.h"

#include <gtest/gtest.h>

#include <sstream>

#include "run_cli.h"

namespace tavelin {
namespace {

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

}  // namespace
}  // namespace tavelin
