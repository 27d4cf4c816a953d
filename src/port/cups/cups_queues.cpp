/*
 * Lists the queues of the user's CUPS server. It installs RefuseCupsPassword so libcups cannot
 * prompt, connects to cupsServer() on ippPort() with a five-second connect limit, and reads the
 * destinations. lpoptions instances are dropped, and each remaining queue becomes a CupsQueue
 * whose state and reasons come from its options. The result is sorted by name.
 */
#include "port/cups/cups_queues.h"

#include <cups/cups.h>

#include <fmt/format.h>
#include "port/cups/cups_job.h"

#include <algorithm>
#include <string_view>

namespace tavelin {

namespace {

std::string OptionOf(const cups_dest_t& dest, const char* name) {
    const char* value = cupsGetOption(name, dest.num_options, dest.options);
    return value ? value : "";
}

std::string StateOf(const cups_dest_t& dest) {
    // Order decides overlaps: a stopped queue that also refuses jobs shows as stopped, and one
    // refusing jobs while printing shows as not accepting jobs; a missing option falls through to
    // idle.
    if (OptionOf(dest, "printer-state") == "5") return "stopped";
    if (OptionOf(dest, "printer-is-accepting-jobs") == "false") return "not accepting jobs";
    if (OptionOf(dest, "printer-state") == "4") return "printing";
    return "idle";
}

std::string ReasonsOf(const cups_dest_t& dest) {
    std::string reasons = OptionOf(dest, "printer-state-reasons");
    return reasons == "none" ? std::string() : reasons;
}

}  // namespace

std::vector<CupsQueue> ListCupsQueues(std::string& error) {
    cupsSetPasswordCB2(&RefuseCupsPassword, nullptr);
    std::string server = cupsServer();
    int port = ippPort();
    http_t* http =
        httpConnect2(server.c_str(), port, nullptr, AF_UNSPEC, cupsEncryption(), 1, 5000, nullptr);
    if (!http) {
        // A server starting with '/' is a local socket path, so it is shown without a port.
        error = fmt::format("no CUPS server answers at {}",
                            server.front() == '/' ? server : fmt::format("{}:{}", server, port));
        return {};
    }
    cups_dest_t* dests = nullptr;
    int count = cupsGetDests2(http, &dests);
    // An empty list alone is no failure: a server with no queues, or a not-found status, leaves
    // error empty. On a real failure error is set and the empty list is still returned.
    if (count == 0 && cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE &&
        cupsLastError() != IPP_STATUS_ERROR_NOT_FOUND) {
        error = fmt::format("the CUPS server {} did not list its queues: {}", server,
                            cupsLastErrorString());
    }
    std::vector<CupsQueue> queues;
    for (int i = 0; i < count; ++i) {
        const cups_dest_t& dest = dests[i];
        if (dest.instance) continue;  // lpoptions instances print to the same queue
        queues.push_back({dest.name, OptionOf(dest, "printer-info"), StateOf(dest), ReasonsOf(dest),
                          dest.is_default != 0});
    }
    cupsFreeDests(count, dests);
    httpClose(http);
    std::sort(queues.begin(), queues.end(),
              [](const CupsQueue& a, const CupsQueue& b) { return a.name < b.name; });
    return queues;
}

}  // namespace tavelin
