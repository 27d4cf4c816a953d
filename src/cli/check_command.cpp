// tavelin-cli check: how well a font fits a character set and cell, from the very rendering a
// download sends: the characters it lacks, the glyphs the cell cuts, the glyphs that come out
// empty.
#include <fmt/format.h>

#include <CLI/CLI.hpp>
#include <memory>
#include <nlohmann/json.hpp>

#include "cli/charset_option.h"
#include "cli/cli_context.h"
#include "cli/console_progress.h"
#include "cli/font_option.h"
#include "font/font_error.h"
#include "font/font_fit.h"

namespace tavelin::cli {

namespace {

// Keys in the order the report gives them.
using Json = nlohmann::ordered_json;

// Filled by CLI11 during parsing; size stays 24 when --size is absent.
struct CheckOptions {
    std::string charset;
    int size = 24;
    FontOptions font;
    bool json = false;
};

// Lacking and empty lists show the first 10 codes; the clipped list shows half that, 5 glyphs.
constexpr std::size_t kFirstShown = 10;

// A code with no character gets an empty unicode string rather than no key, so every entry has
// both keys.
Json CodeJson(const SetCode& code) {
    Json entry{{"code", CodeHex(code)}};
    entry["unicode"] = code.character ? UnicodeName(*code.character) : "";
    return entry;
}

// Clipped entries add the dots lost on each side, zeros included, unlike the text summary.
Json ReportJson(const FitReport& report, const std::string& family,
                const std::string& charsetOption) {
    Json missing = Json::array(), clipped = Json::array(), empty = Json::array();
    for (const auto& code : report.coverage.missing) missing.push_back(CodeJson(code));
    for (const auto& glyph : report.clipped) {
        auto entry = CodeJson(glyph.code);
        entry["lost"] = {{"top", glyph.lost.top},
                         {"bottom", glyph.lost.bottom},
                         {"left", glyph.lost.left},
                         {"right", glyph.lost.right}};
        clipped.push_back(std::move(entry));
    }
    for (const auto& code : report.empty) empty.push_back(CodeJson(code));
    return {{"charset", charsetOption},
            {"size", report.cellSize},
            {"font", family},
            {"codes", report.coverage.codes},
            {"unassigned", report.coverage.unassigned},
            {"missing", std::move(missing)},
            {"clipped", std::move(clipped)},
            {"empty", std::move(empty)}};
}

// Names only the sides that lost dots: top 2 and right 1 give "2 top, 1 right"; no loss gives an
// empty string.
std::string LostText(const InkLoss& lost) {
    std::string text;
    auto add = [&text](int dots, const char* side) {
        if (dots == 0) return;
        if (!text.empty()) text += ", ";
        text += fmt::format("{} {}", dots, side);
    };
    add(lost.top, "top");
    add(lost.bottom, "bottom");
    add(lost.left, "left");
    add(lost.right, "right");
    return text;
}

void PrintSummary(const FitReport& report, const CharsetProfile& profile, const std::string& family,
                  std::ostream& out) {
    const Coverage& c = report.coverage;
    out << fmt::format("{} {}x{} in {}: {} codes, {} characters, {} codes unassigned\n",
                       profile.Name, report.cellSize, report.cellSize, family, c.codes,
                       c.characters, c.unassigned);
    // The share is guarded against a set with zero characters, printing 0.00 % instead of dividing
    // by zero.
    out << fmt::format("lacking: {} ({:.2f} %)", c.Missing(),
                       c.characters ? 100.0 * c.Missing() / c.characters : 0.0);
    out << (c.missing.empty() ? "\n" : ": " + FirstCodes(c.missing, kFirstShown) + "\n");
    out << fmt::format("cut by the cell: {}", report.clipped.size());
    if (!report.clipped.empty()) {
        out << "; worst:";
        // Lists the first min(5, count) clipped glyphs in the order CheckFit returned them.
        for (std::size_t i = 0; i < std::min(kFirstShown / 2, report.clipped.size()); ++i) {
            const auto& glyph = report.clipped[i];
            out << fmt::format("\n  {}{} loses {}", CodeHex(glyph.code),
                               glyph.code.character
                                   ? " (" + UnicodeName(*glyph.code.character) + ")"
                                   : std::string(),
                               LostText(glyph.lost));
        }
    }
    out << "\n";
    out << fmt::format("empty: {}", report.empty.size());
    out << (report.empty.empty() ? "\n" : ": " + FirstCodes(report.empty, kFirstShown) + "\n");
    // The same NeedsConsent test sets the exit code in RunCheck.
    if (c.NeedsConsent())
        out << fmt::format("{} lacks 1 % or more of {}: a download needs --allow-missing.\n",
                           family, profile.Name);
}

int RunCheck(const CheckOptions& opt, CliContext& ctx) {
    const std::string prefix = "tavelin-cli check: ";
    // Cannot throw here, since --charset was already checked against the same names.
    const CharsetProfile& profile = ProfileForOption(opt.charset);
    const auto resolved = ResolveFontOptions(opt.font, profile, ctx, prefix);
    if (!resolved) return kExitUsage;
    // A font whose charset the profile does not accept is a failed job, exit 1, not a usage error.
    if (!AcceptsCharset(profile, resolved->font.charset)) {
        ctx.err << FormatMismatch(profile, resolved->family) << "\n"
                << ServingFacesLine(profile) << "\n";
        return kExitFailed;
    }

    ConsoleProgress progress(ctx.err, ctx.errIsTerminal);
    progress.Begin("Checking", RenderingPlan(ImageLayoutOf(profile, opt.size)));
    FitReport report;
    // The progress display ends as failed before the error is written; a FontError counts as
    // usage, exit 2.
    try {
        report = CheckFit(profile, opt.size, resolved->font, progress);
    } catch (const FontError& e) {
        progress.End(false);
        ctx.err << prefix << e.what() << "\n";
        return kExitUsage;
    }
    progress.End(true);

    if (opt.json)
        ctx.out << ReportJson(report, resolved->family, opt.charset).dump() << "\n";
    else
        PrintSummary(report, profile, resolved->family, ctx.out);
    // The report is printed either way; the exit code then says only whether a download would need
    // --allow-missing.
    return report.coverage.NeedsConsent() ? kExitFailed : kExitOk;
}

}  // namespace

void AddCheckCommand(CLI::App& app, CliContext& ctx) {
    // Shared so that the callback, which outlives this function, keeps the options that CLI11
    // writes into.
    auto opt = std::make_shared<CheckOptions>();
    auto* sub = app.add_subcommand(
        "check", "How well a font fits a character set: lacking, cut and empty glyphs");
    AddCharsetOptions(*sub, opt->charset, opt->size);
    AddFontOptions(*sub, opt->font);
    sub->add_flag("--json", opt->json, "One JSON object on stdout instead of the summary");
    sub->footer(
        "Exit 0 when the font lacks less than 1 % of the set's characters, 1 otherwise "
        "(download then refuses it without --allow-missing), 2 for a usage error.");
    // ExitCodeOf turns any other exception from RunCheck into exit 1, with the subcommand's
    // prefix.
    sub->callback(ExitCodeOf(ctx, "check", [&ctx, opt] { return RunCheck(*opt, ctx); }));
}

}  // namespace tavelin::cli
