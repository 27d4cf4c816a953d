// tavelin-cli serve: a virtual printer that reports every job it reads, one line each.
#include <fmt/format.h>

#include <CLI/CLI.hpp>
#include <atomic>
#include <nlohmann/json.hpp>
#include <ostream>

#include "cli/charset_option.h"
#include "cli/cli_context.h"
#include "cli/stop_signals.h"
#include "port/device.h"
#include "virtual_printer/virtual_printer.h"

namespace tavelin::cli {

namespace {

using Json = nlohmann::ordered_json;

// Used only when neither --listen nor --pty is given.
constexpr const char* kDefaultListen = "127.0.0.1:9100";

// quiet is in seconds and becomes milliseconds in Serve. pty is set after parsing from the option
// count, because a bare --pty leaves ptyLink empty just as no --pty does.
struct ServeOptions {
    std::vector<std::string> listen;
    std::string ptyLink;
    bool pty = false;
    std::string state;
    bool json = false;
    double quiet = 10;
};

// The switch has no default, so Other and any value outside the enum both end at "other".
std::string_view KindName(PrinterJobKind kind) {
    switch (kind) {
        case PrinterJobKind::Download:
            return "download";
        case PrinterJobKind::Clear:
            return "clear";
        case PrinterJobKind::Other:
            break;
    }
    return "other";
}

// The header's fields when they were read: font ID, character set, cell size.
const DecodedStream* Header(const PrinterJob& job) {
    // Returns the decoded download only when its header was read and it names a profile, so
    // callers may dereference Profile without checking again.
    return job.download && job.download->HeaderRead && job.download->Profile ? &*job.download
                                                                             : nullptr;
}

// ordered_json keeps the keys in insertion order. font_id, charset and size are null when no
// header was read, and fault is null for a job that succeeded.
std::string JsonLine(const ServedJob& s) {
    const auto* h = Header(s.job);
    Json line;
    line["peer"] = s.peer;
    line["kind"] = KindName(s.job.kind);
    line["ok"] = s.job.ok;
    line["font_id"] = h ? Json(h->FontId) : Json();
    // The profile's Index selects the option name, so the line uses the same spelling that
    // --charset accepts.
    line["charset"] = h ? Json(CharsetOptionNames()[std::size_t(h->Profile->Index)]) : Json();
    // Only CellWidth is reported; the plain line prints it twice as WxH.
    line["size"] = h ? Json(h->CellWidth) : Json();
    line["bytes"] = s.job.bytes;
    line["fault"] = s.job.ok ? Json() : Json(s.job.fault);
    // Bytes a peer sent may not be UTF-8; they never reach the line raw, but be safe.
    return line.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Without a header it reads "peer clear ok: 5 bytes". With one it reads "peer download ok: font 3,
// NAME 24x24, 1234 bytes", and ": fault" is added when the job failed.
std::string PlainLine(const ServedJob& s) {
    std::string line =
        fmt::format("{} {} {}", s.peer, KindName(s.job.kind), s.job.ok ? "ok" : "FAILED");
    if (const auto* h = Header(s.job))
        line += fmt::format(": font {}, {} {}x{}", h->FontId,
                            CharsetOptionNames()[std::size_t(h->Profile->Index)], h->CellWidth,
                            h->CellWidth);
    // The separator depends on whether the header part was written: a comma after it, a colon
    // straight after the status.
    line += fmt::format("{} {} bytes", Header(s.job) ? "," : ":", s.job.bytes);
    if (!s.job.ok) line += ": " + s.job.fault;
    return line;
}

// The printer that SIGINT and SIGTERM stop while it serves. Stop() only writes to a pipe, as a
// signal handler may.
std::atomic<VirtualPrinter*> g_serving{nullptr};

// Called from the signal handler that StopSignals installs. It loads the atomic pointer and does
// nothing while no printer is serving.
void StopServing() {
    if (auto* printer = g_serving.load()) printer->Stop();
}

int Serve(const ServeOptions& opt, CliContext& ctx) {
    const std::string prefix = "tavelin-cli serve: ";
    VirtualPrinterOptions vp;
    vp.listen = opt.listen;
    // The default address is added only when --pty is absent, so --pty alone reads just the
    // pseudo-terminal.
    if (vp.listen.empty() && !opt.pty) vp.listen.emplace_back(kDefaultListen);
    vp.pty = opt.pty;
    vp.ptyLink = opt.ptyLink;
    if (!opt.state.empty()) vp.stateFolder = opt.state;
    // For example, --quiet 0.05 becomes 50 ms. CLI::Range keeps the value between 0.05 and 3600
    // seconds.
    vp.quiet = std::chrono::milliseconds(static_cast<long>(opt.quiet * 1000));

    // std::endl flushes after every job, so a program reading stdout gets each line as soon as the
    // job ends. A state error is reported but does not stop serving.
    auto onJob = [&](const ServedJob& s) {
        ctx.out << (opt.json ? JsonLine(s) : PlainLine(s)) << std::endl;
        if (!s.stateError.empty())
            ctx.err << prefix << s.stateError << "; the printer keeps the font in memory\n";
    };
    auto onNotice = [&](const std::string& text) { ctx.err << prefix << text << std::endl; };

    std::unique_ptr<VirtualPrinter> printer;
    // Construction and Open share one handler: a TargetError gives kExitUsage, and any other
    // exception gives kExitFailed.
    try {
        printer = std::make_unique<VirtualPrinter>(vp, onJob, onNotice);
        printer->Open();
    } catch (const TargetError& e) {
        ctx.err << prefix << e.what() << "\n";
        return kExitUsage;
    } catch (const std::exception& e) {
        ctx.err << prefix << e.what() << "\n";
        return kExitFailed;
    }
    for (const auto& a : printer->Addresses()) ctx.err << prefix << "listening on " << a << "\n";
    if (opt.pty)
        ctx.err << prefix << "pseudo-terminal " << printer->PtyPath()
                << (opt.ptyLink.empty() ? "" : " (linked from " + opt.ptyLink + ")") << "\n";
    if (vp.stateFolder) ctx.err << prefix << "fonts kept in " << opt.state << "\n";
    ctx.err << std::flush;

    // The StopSignals scope closes before g_serving is cleared and the printer destroyed, so the
    // handler is removed while the pointer it may load still names a live printer.
    g_serving = printer.get();
    {
        StopSignals signals(StopServing);
        // Blocks until the printer stops, for example through StopServing at SIGINT or SIGTERM.
        printer->Run();
    }
    g_serving = nullptr;
    printer.reset();
    ctx.err << prefix << "stopped\n";
    return kExitOk;
}

}  // namespace

void AddServeCommand(CLI::App& app, CliContext& ctx) {
    auto opt = std::make_shared<ServeOptions>();
    auto* sub = app.add_subcommand(
        "serve", "A virtual printer: read downloads and clears as the printer would, report each");
    sub->add_option("--listen", opt->listen,
                    fmt::format("HOST:PORT to take senders on (default {}; port 0 for any free "
                                "one); give it more than once for several",
                                kDefaultListen));
    // expected(0, 1) lets --pty appear with or without a LINK. The option pointer is kept so the
    // callback can count occurrences.
    auto* pty = sub->add_option("--pty", opt->ptyLink,
                                "Also read a pseudo-terminal in raw mode; LINK is made a link "
                                "to it")
                    ->expected(0, 1)
                    ->type_name("[LINK]");
    sub->add_option("--state", opt->state,
                    "Folder for the fonts received: font-N.bin and a glyph sheet font-N.png per "
                    "font ID (default: memory only)");
    sub->add_flag("--json", opt->json, "One JSON object per job instead of a line of text");
    sub->add_option("--quiet", opt->quiet,
                    "Seconds without a byte after which a sender's job has ended")
        ->check(CLI::Range(0.05, 3600.0))
        ->capture_default_str();
    sub->callback([opt, pty, &ctx] {
        // A count above zero tells a bare --pty apart from no --pty at all, since both leave
        // ptyLink empty.
        opt->pty = pty->count() > 0;
        ctx.exitCode = Serve(*opt, ctx);
    });
}

}  // namespace tavelin::cli
