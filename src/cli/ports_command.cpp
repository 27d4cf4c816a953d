// tavelin-cli ports: the printer ports of this machine and whether this user may use them.
#include "cli/ports_command.h"

#include <fmt/format.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <memory>
#include <string_view>

#include "cli/cli_context.h"
#include "port/port_codes.h"
#include "port/target_status.h"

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
    // Reached only for a kind value outside the cases above, since each case returns.
    return "?";
}

// What to give --port for it.
std::string PortArgument(const PortInfo& p) {
    // A port picked through USB is named by the USB item; otherwise it goes by its port name, and
    // by its device path only when it has no name.
    if (p.pickedByUsb) return "USB";
    if (!p.name.empty()) return p.name;
    return p.path;
}

std::string UsbText(const PortInfo& p) {
    // Both IDs are needed, or the column shows "-". Vendor 0x1a2b with product 0x0005 prints as
    // 1a2b:0005, followed by whichever of manufacturer and product are not empty.
    if (!p.vendorId || !p.productId) return "-";
    std::string text = fmt::format("{:04x}:{:04x}", *p.vendorId, *p.productId);
    for (const auto& s : {p.manufacturer, p.product})
        if (!s.empty()) text += " " + s;
    return text;
}

}  // namespace

std::string PortTable(const std::vector<PortInfo>& ports) {
    // An empty list gets a hint toward a network target instead of an empty table.
    if (ports.empty())
        return "No serial, parallel or USB printer ports on this machine. A network printer "
               "takes --port socket://HOST:9100.\n";
    // Columns are padded to fixed widths, so a longer entry pushes the rest of its row right
    // instead of being cut.
    std::string table = fmt::format("{:<14} {:<12} {:<16} {:<32} {}\n", "--port", "kind", "device",
                                    "USB vendor:product", "may open");
    for (const auto& p : ports)
        table += fmt::format("{:<14} {:<12} {:<16} {:<32} {}\n", PortArgument(p), KindText(p.kind),
                             p.path, UsbText(p), AccessAdvice(p));
    return table;
}

std::string CupsQueueTable(const std::vector<CupsQueue>& queues, const std::string& error) {
    if (!error.empty()) return fmt::format("CUPS queues: none listed, {}.\n", error);
    if (queues.empty()) return "CUPS queues: the CUPS server has none.\n";
    // The first column fits the longest "cups:NAME" (the name plus five characters for the
    // prefix), but is never narrower than the "--port" heading.
    std::size_t width = std::string_view("--port").size();
    for (const auto& q : queues) width = std::max(width, q.name.size() + 5);
    std::string table =
        fmt::format("{:<{}} {:<20} {}\n", "--port", width, "CUPS queue state", "description");
    for (const auto& q : queues) {
        std::string state = q.state;
        // Reasons follow the state in parentheses, as in "stopped (paused)".
        if (!q.reasons.empty()) state += " (" + q.reasons + ")";
        std::string info = q.info;
        // The default queue is marked either alone or after its description.
        if (q.isDefault) info += info.empty() ? "default queue" : " (default queue)";
        table += fmt::format("{:<{}} {:<20} {}\n", "cups:" + q.name, width, state, info);
    }
    return table;
}

// Only the first occurrence of each name is kept, so a found port whose argument equals a port
// item is listed once, in the item's place.
std::vector<std::string> PortNames(const std::vector<PortInfo>& ports,
                                   const std::vector<CupsQueue>& queues) {
    std::vector<std::string> names;
    auto add = [&names](std::string name) {
        if (std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(std::move(name));
    };
    for (auto& name : PortItemNames()) add(std::move(name));
    for (const auto& p : ports) add(PortArgument(p));
    for (const auto& q : queues) add("cups:" + q.name);
    return names;
}

// The target column widens to the longest target. The unnamed column shows "(assigned)" when the
// item has an assignment in the store.
std::string AssignmentTable(const std::vector<TargetStatus>& items) {
    std::size_t width = std::string_view("goes to").size();
    for (const auto& item : items) width = std::max(width, item.target.size());
    std::string table =
        fmt::format("{:<6} {:<{}} {:<10} {}\n", "--port", "goes to", width, "", "may open");
    for (const auto& item : items)
        table += fmt::format("{:<6} {:<{}} {:<10} {}\n", item.name, item.target, width,
                             item.assigned ? "(assigned)" : "", item.access);
    return table;
}

namespace {

struct PortsOptions {
    std::string assign;
    std::string unassign;
    bool namesOnly = false;
};

// --assign or --unassign: the store changes only when the whole request is good.
int ChangeAssignment(const PortsOptions& opt, CliContext& ctx) {
    const std::string prefix = "tavelin-cli ports: ";
    // A store that cannot be loaded or saved fails the command (kExitFailed), while a bad
    // NAME=TARGET or name is a usage error (kExitUsage).
    PortAssignments store;
    try {
        store = PortAssignments::Load();
    } catch (const AssignmentError& e) {
        ctx.err << prefix << e.what() << "\n";
        return kExitFailed;
    }
    std::string name;
    try {
        if (!opt.assign.empty()) {
            const auto assignment = ParseAssignment(opt.assign);
            store.Assign(assignment);
            name = assignment.name;
        } else {
            // The report names the item as PortItemName spells it, or uses the text as given when
            // it is not an item.
            name = PortItemName(opt.unassign).value_or(opt.unassign);
            store.Unassign(opt.unassign);
        }
    } catch (const AssignmentError& e) {
        ctx.err << prefix << e.what() << "\n";
        return kExitUsage;
    }
    try {
        store.Save();
    } catch (const AssignmentError& e) {
        ctx.err << prefix << e.what() << "\n";
        return kExitFailed;
    }
    // The report reads the item's status back from the changed store; an unassigned item shows its
    // own device.
    const auto status = StatusOfItem(name, store);
    ctx.out << fmt::format("{} goes to {}{}; may open: {}\n", status.name, status.target,
                           status.assigned ? "" : " (its own device)", status.access);
    return kExitOk;
}

int ListEverything(CliContext& ctx) {
    PortAssignments store;
    // A store that cannot be loaded is reported, but the listing goes on with a
    // default-constructed store, so this always returns kExitOk.
    try {
        store = PortAssignments::Load();
    } catch (const AssignmentError& e) {
        ctx.err << "tavelin-cli ports: " << e.what() << "\n";
    }
    std::vector<TargetStatus> items;
    for (const auto& name : PortItemNames()) items.push_back(StatusOfItem(name, store));
    ctx.out << AssignmentTable(items);
    // Entries skipped while loading go to stderr, which keeps stdout for the tables.
    for (const auto& problem : store.Problems())
        ctx.err << "tavelin-cli ports: passed over " << problem << "\n";
    ctx.out << "\n" << PortTable(ListPorts());
    std::string error;
    // ListCupsQueues leaves its failure in error, and CupsQueueTable prints it in place of the
    // queues.
    auto queues = ListCupsQueues(error);
    ctx.out << "\n" << CupsQueueTable(queues, error);
    return kExitOk;
}

}  // namespace

void AddPortsCommand(CLI::App& app, CliContext& ctx) {
    // The options are shared with the callback, which runs after this function returns.
    auto opt = std::make_shared<PortsOptions>();
    auto* sub = app.add_subcommand(
        "ports",
        "List where each port goes, the printer ports of this machine, whether you may open them, "
        "and the CUPS queues; or assign a port");
    auto* assign = sub->add_option(
        "--assign", opt->assign,
        "NAME=TARGET: make a port (LPT1, COM1-COM4, LPT2, USB) go to a device path or URI, in "
        "this program and in the window");
    sub->add_option("--unassign", opt->unassign, "NAME: give a port its own device back")
        ->excludes(assign);
    sub->add_flag("--names", opt->namesOnly,
                  "Print only what --port takes here, one a line (for shell completion)");
    sub->footer(
        "Assignments are kept in $XDG_CONFIG_HOME/tavelin/ports.conf (~/.config/...), "
        "over /etc/xdg/tavelin/ports.conf.");
    // ExitCodeOf turns anything the lambda throws into a "tavelin-cli ports" message and a failed
    // exit.
    sub->callback(ExitCodeOf(ctx, "ports", [&ctx, opt] {
        if (opt->namesOnly) {
            // Completion stays quiet: without a CUPS server there are just no queues.
            std::string error;
            for (const auto& name : PortNames(ListPorts(), ListCupsQueues(error)))
                ctx.out << name << "\n";
            // int{} keeps the lambda's return type as int, matching the int from the other branch.
            return int{kExitOk};
        }
        // With neither --assign nor --unassign, everything is listed; the excludes rule stops both
        // from being given together.
        return opt->assign.empty() && opt->unassign.empty() ? ListEverything(ctx)
                                                            : ChangeAssignment(*opt, ctx);
    }));
}

}  // namespace tavelin::cli
