// tavelin-cli render: the font image of a character set drawn into a file, with a glyph sheet.
#include <fmt/format.h>

#include <CLI/CLI.hpp>
#include <memory>
#include <optional>

#include "cli/charset_option.h"
#include "cli/cli_context.h"
#include "cli/console_progress.h"
#include "cli/font_option.h"
#include "font/font_catalog.h"
#include "font/font_error.h"
#include "font/render_font_image.h"
#include "io/io_error.h"
#include "io/output_file.h"
#include "profiles/image_layout.h"
#include "stream/glyph_sheet.h"

namespace tavelin::cli {

namespace {

// Filled in by CLI11 while the command line is parsed and read only afterwards in RunRender; the
// cell size defaults to 24, so leaving out the size option renders a 24x24 image.
struct RenderOptions {
    std::string charset;
    int size = 24;
    FontOptions font;
    std::string output;
    std::string preview;
};

// Each step runs only if the one before it succeeded: resolve the font, check that it covers the
// character set, open the output, render with progress, then write and commit. After that come the
// summary on stdout and the optional glyph sheet. Font problems give kExitUsage; a charset
// mismatch and file errors give kExitFailed.
int RunRender(const RenderOptions& opt, CliContext& ctx) {
    const auto& profile = ProfileForOption(opt.charset);
    const std::string prefix = "tavelin-cli render: ";

    const auto resolved = ResolveFontOptions(opt.font, profile, ctx, prefix);
    // An empty result means the font options could not be resolved, and the command stops before
    // any file is touched.
    if (!resolved) return kExitUsage;
    const ChosenFont& font = resolved->font;
    const std::string& faceName = resolved->family;
    // The mismatch is checked before the output is opened, so a refused font never creates or
    // replaces the image file.
    if (!AcceptsCharset(profile, font.charset)) {
        ctx.err << FormatMismatch(profile, faceName) << "\n";
        return kExitFailed;
    }

    // Opened before the wait, so a bad path fails at once; the old file stays until the new
    // one is complete.
    std::optional<OutputFile> out;
    try {
        out.emplace(opt.output);
    } catch (const FileError& e) {
        ctx.err << prefix << fmt::format("cannot write the image: {}\n", e.what());
        return kExitFailed;
    }

    // The progress writes to stderr. Its plan comes from the image layout for this profile and
    // size, so the bar reflects the image that is about to be drawn.
    ConsoleProgress progress(ctx.err, ctx.errIsTerminal);
    progress.Begin(fmt::format("Rendering {} {}x{}", profile.Name, opt.size, opt.size),
                   RenderingPlan(ImageLayoutOf(profile, opt.size)));
    RenderResult result;
    // Only FontError is caught here; the progress is closed as failed, and the OutputFile goes out
    // of scope without Commit.
    try {
        result = RenderFontImage(profile, opt.size, font, progress);
    } catch (const FontError& e) {
        progress.End(false);
        ctx.err << prefix << e.what() << "\n";
        return kExitUsage;
    }
    progress.End(true);

    // The same bytes feed both the file and the preview, so the glyph sheet shows exactly what was
    // written.
    auto bytes = result.image.Bytes();
    try {
        out->Write(bytes);
        // Commit follows a complete Write; if either throws, the commit never happens.
        out->Commit();
    } catch (const FileError& e) {
        ctx.err << prefix << fmt::format("could not write all of the image: {}\n", e.what());
        return kExitFailed;
    }

    // ScriptOf may give null, and the summary then shows "?" for the script name.
    const Script* script = ScriptOf(font.charset);
    ctx.out << fmt::format("{} {}x{} in {} ({})\n", profile.Name, opt.size, opt.size, faceName,
                           script ? script->name : "?");
    ctx.out << fmt::format("double-byte length: {} bytes\n", result.DoubleByteLength);
    ctx.out << fmt::format("total length: {} bytes\n", result.image.Length());
    ctx.out << fmt::format("codes without a glyph: {}\n", result.missingGlyphs);
    ctx.out << fmt::format("image written to {}\n", opt.output);

    // The sheet is drawn only after the image is committed, so a failed sheet still returns
    // kExitFailed while the image stays on disk.
    if (!opt.preview.empty()) {
        try {
            WriteGlyphSheet(opt.preview, bytes, profile, opt.size);
        } catch (const std::exception& e) {
            ctx.err << prefix << e.what() << "\n";
            return kExitFailed;
        }
        ctx.out << fmt::format("glyph sheet written to {}\n", opt.preview);
    }
    return kExitOk;
}

}  // namespace

// The options live in a shared_ptr held by the callback, so they outlive this function until CLI11
// parses into them and runs the callback. ctx is captured by reference and must outlive the app.
void AddRenderCommand(CLI::App& app, CliContext& ctx) {
    auto opt = std::make_shared<RenderOptions>();
    auto* sub = app.add_subcommand("render", "Draw the font image of a character set into a file");
    AddCharsetOptions(*sub, opt->charset, opt->size);
    AddFontOptions(*sub, opt->font);
    sub->add_option("--output", opt->output, "File the raw image is written to")->required();
    sub->add_option("--preview", opt->preview, "PNG file for a sheet of the glyphs");
    sub->callback(ExitCodeOf(ctx, "render", [&ctx, opt] { return RunRender(*opt, ctx); }));
}

}  // namespace tavelin::cli
