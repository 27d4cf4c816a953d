// tavelin-cli preview: a text as the printer will print it with this download, as a PNG.
#include <fmt/format.h>

#include <CLI/CLI.hpp>
#include <memory>

#include "cli/charset_option.h"
#include "cli/cli_context.h"
#include "cli/font_option.h"
#include "font/font_error.h"
#include "font/render_font_image.h"
#include "font/text_codes.h"
#include "profiles/glyph_order.h"
#include "stream/text_picture.h"

namespace tavelin::cli {

namespace {

// margin stays -1 when --margin is absent, a value its 0 to 1000 check never lets through, and it
// is passed on unchanged in TextPictureOptions.
struct PreviewOptions {
    std::string charset;
    int size = 24;
    FontOptions font;
    std::string text;
    std::string png;
    int scale = 4;
    int margin = -1;
};

// A character with no glyph, with its line and column counted from one, kept for the message at
// the end.
struct Outsider {
    char32_t ch;
    int line, column;
};

// The glyphs of each line of the text; characters the set has no glyph for become frames.
std::vector<PictureLine> LayOut(const std::vector<TextChar>& text, const CharsetProfile& profile,
                                int n, std::vector<Outsider>& outside) {
    // Starting with one line gives text without a newline somewhere to go; a trailing newline
    // leaves an empty last line.
    std::vector<PictureLine> lines(1);
    int column = 0;
    for (const auto& c : text) {
        if (c.ch == U'\n') {
            lines.emplace_back();
            column = 0;
            continue;
        }
        // Carriage returns are dropped without counting a column, so CRLF text lays out like LF
        // text.
        if (c.ch == U'\r') continue;
        ++column;
        // A character with no code, or whose code has no spot in the image, becomes a frame.
        const auto spot = c.code ? GlyphSpotOf(profile, n, *c.code) : std::nullopt;
        if (spot) {
            lines.back().push_back({spot->offset, spot->width});
        } else {
            // A frame is n dots wide for a full-width character and n - 8 otherwise: at size 24,
            // 24 or 16.
            lines.back().push_back({std::nullopt, c.FullWidth() ? n : n - 8});
            // lines.size() is the one-based number of the current line, since the first line
            // exists from the start.
            outside.push_back({c.ch, int(lines.size()), column});
        }
    }
    return lines;
}

int RunPreview(const PreviewOptions& opt, CliContext& ctx) {
    const auto& profile = ProfileForOption(opt.charset);
    const std::string prefix = "tavelin-cli preview: ";
    // An empty --text would draw nothing, so it is refused as a usage error.
    if (opt.text.empty()) {
        ctx.err << prefix << "--text is empty: give the text to draw\n";
        return kExitUsage;
    }
    const auto resolved = ResolveFontOptions(opt.font, profile, ctx, prefix);
    if (!resolved) return kExitUsage;
    const ChosenFont& font = resolved->font;
    // A font whose character set the profile does not accept is refused before any text is
    // converted.
    if (!AcceptsCharset(profile, font.charset)) {
        ctx.err << FormatMismatch(profile, resolved->family) << "\n";
        return kExitFailed;
    }
    std::vector<TextChar> text;
    try {
        // Text that TextCodes rejects with invalid_argument is a usage error.
        text = TextCodes(profile, font.charset, opt.text);
    } catch (const std::invalid_argument& e) {
        ctx.err << prefix << e.what() << "\n";
        return kExitUsage;
    }

    std::vector<Outsider> outside;
    const auto lines = LayOut(text, profile, opt.size, outside);
    const TextPictureOptions picture{opt.scale, opt.margin};

    // The glyphs as they would be sent: the whole image, drawn as the download draws it.
    RenderResult rendered;
    // A plain Gauge takes the render's progress without displaying anything.
    Gauge quiet;
    try {
        rendered = RenderFontImage(profile, opt.size, font, quiet);
    } catch (const FontError& e) {
        ctx.err << prefix << e.what() << "\n";
        return kExitUsage;
    }
    try {
        WriteTextPicture(opt.png, rendered.image.Bytes(), opt.size, lines, picture);
    } catch (const std::exception& e) {
        ctx.err << prefix << e.what() << "\n";
        return kExitFailed;
    }
    // The size is computed again from the same lines and options, for the summary.
    const auto size = TextPictureSizeOf(lines, opt.size, picture);
    ctx.out << fmt::format("{} {}x{} in {}: {} lines, {}x{} pixels, written to {}\n", profile.Name,
                           opt.size, opt.size, resolved->family, lines.size(), size.width,
                           size.height, opt.png);
    // Any character drawn as a frame fails the command, even though the PNG has been written.
    if (outside.empty()) return kExitOk;

    std::string names;
    for (const auto& o : outside)
        names += fmt::format("\n  {} (line {}, column {})", CharacterName(o.ch), o.line, o.column);
    // Singular and plural differ: one gives "1 character is ... an empty frame", and three give "3
    // characters are ... empty frames".
    ctx.err << prefix
            << fmt::format("{} not in {} and drawn as {}:{}\n",
                           outside.size() == 1 ? "1 character is"
                                               : fmt::format("{} characters are", outside.size()),
                           profile.Name, outside.size() == 1 ? "an empty frame" : "empty frames",
                           names);
    return kExitFailed;
}

}  // namespace

void AddPreviewCommand(CLI::App& app, CliContext& ctx) {
    // The options are shared with the callback, which runs after this function returns.
    auto opt = std::make_shared<PreviewOptions>();
    auto* sub = app.add_subcommand(
        "preview", "Draw a text as the printer will print it with this download, into a PNG");
    AddCharsetOptions(*sub, opt->charset, opt->size);
    AddFontOptions(*sub, opt->font);
    sub->add_option("--text", opt->text, "The text (UTF-8); a newline starts another line")
        ->required();
    sub->add_option("--png", opt->png, "The PNG file to write")->required();
    sub->add_option("--scale", opt->scale, "Pixels per dot, each way")
        ->check(CLI::Range(1, 32))
        ->capture_default_str();
    // No default is captured, since -1 stands for the two-dot margin described in the help.
    sub->add_option("--margin", opt->margin, "Pixels around the text (default: two dots' worth)")
        ->check(CLI::Range(0, 1000));
    sub->callback(ExitCodeOf(ctx, "preview", [&ctx, opt] { return RunPreview(*opt, ctx); }));
}

}  // namespace tavelin::cli
