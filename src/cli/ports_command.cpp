// tavelin-cli ports: the printer ports of this machine and whether this user may use them.
#include "cli/ports_command.h"

#include <fmt/format.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <string_view>

#include "cli/cli_context.h"

namespace tavelin::cli {

namespace {

std::string KindText(PortInfo::Kind kind) {
    switch (kind) {
        case PortInfo::Kind::Serial:
            return "serial";
        case PortInfo::Kind::Parallel:
            return "parallel";
        case PortInfo::Kind::UsbPrinter:
            return "USB printer";
    }
    return "?";
}

// What to give --port for it.
std::string PortArgument(const PortInfo& p) {
    if (p.pickedByUsb) return "USB";
    if (!p.name.empty()) return p.name;
    return p.path;
}

std::string UsbText(const PortInfo& p) {
    if (!p.vendorId || !p.productId) return "-";
    std::string text = fmt::format("{:04x}:{:04x}", *p.vendorId, *p.productId);
    for (const auto& s : {p.manufacturer, p.product})
        if (!s.empty()) text += " " + s;
    return text;
}

std::string AccessText(const PortInfo& p) {
    if (!p.exists) return "no device node";
    if (p.console) return "no: the system console";
    if (p.inUseBy) return fmt::format("in use by process {}", *p.inUseBy);
    if (p.accessible) return "yes";
    if (p.group.empty() || p.group == "root") return "no: needs root";
    return fmt::format("no: join group {0} (sudo usermod -aG {0} $USER, then log in again)",
                       p.group);
}

}  // namespace

std::string PortTable(const std::vector<PortInfo>& ports) {
    if (ports.empty())
        return "No serial, parallel or USB printer ports on this machine. A network printer "
               "takes --port socket://HOST:9100.\n";
    std::string table = fmt::format("{:<14} {:<12} {:<16} {:<32} {}\n", "--port", "kind", "device",
                                    "USB vendor:product", "may open");
    for (const auto& p : ports)
        table += fmt::format("{:<14} {:<12} {:<16} {:<32} {}\n", PortArgument(p), KindText(p.kind),
                             p.path, UsbText(p), AccessText(p));
    return table;
}

std::string CupsQueueTable(const std::vector<CupsQueue>& queues, const std::string& error) {
    if (!error.empty()) return fmt::format("CUPS queues: none listed, {}.\n", error);
    if (queues.empty()) return "CUPS queues: the CUPS server has none.\n";
    std::size_t width = std::string_view("--port").size();
    for (const auto& q : queues) width = std::max(width, q.name.size() + 5);
    std::string table =
        fmt::format("{:<{}} {:<20} {}\n", "--port", width, "CUPS queue state", "description");
    for (const auto& q : queues) {
        std::string state = q.state;
        if (!q.reasons.empty()) state += " (" + q.reasons + ")";
        std::string info = q.info;
        if (q.isDefault) info += info.empty() ? "default queue" : " (default queue)";
        table += fmt::format("{:<{}} {:<20} {}\n", "cups:" + q.name, width, state, info);
    }
    return table;
}

void AddPortsCommand(CLI::App& app, CliContext& ctx) {
    auto* sub = app.add_subcommand(
        "ports",
        "List the printer ports of this machine, whether you may open them, and the CUPS queues");
    sub->callback([&ctx] {
        try {
            ctx.out << PortTable(ListPorts());
            std::string error;
            auto queues = ListCupsQueues(error);
            ctx.out << "\n" << CupsQueueTable(queues, error);
            ctx.exitCode = kExitOk;
        } catch (const std::exception& e) {
            ctx.err << "tavelin-cli ports: " << e.what() << "\n";
            ctx.exitCode = kExitFailed;
        }
    });
}

}  // namespace tavelin::cli
