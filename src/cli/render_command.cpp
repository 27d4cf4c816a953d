// tavelin-cli render: the font image of a character set drawn into a file, with a glyph sheet.
#include <fmt/format.h>

#include <CLI/CLI.hpp>
#include <fstream>
#include <memory>

#include "charset_option.h"
#include "cli_context.h"
#include "console_gauge.h"
#include "font_catalog.h"
#include "font_error.h"
#include "font_lookup.h"
#include "glyph_sheet.h"
#include "render_font_image.h"

namespace tavelin::cli {

namespace {

struct RenderOptions {
    std::string charset;
    int size = 24;
    std::string font;
    std::vector<std::string> style;
    std::string script;
    std::string output;
    std::string preview;
};

FontStyle ParseStyle(const std::vector<std::string>& words) {
    FontStyle style;
    for (const auto& w : words) {
        style.bold |= w == "bold";
        style.italic |= w == "italic";
        style.underline |= w == "underline";
        style.strikeout |= w == "strikeout";
    }
    return style;
}

std::string ScriptList(const std::vector<std::uint8_t>& charsets) {
    std::string list;
    for (auto c : charsets) {
        if (!list.empty()) list += ", ";
        const Script* s = ScriptOf(c);
        list += s ? std::string(s->name) : std::to_string(c);
    }
    return list;
}

std::vector<std::string> StepNames(const CharsetProfile& profile) {
    std::vector<std::string> steps;
    for (const auto& pass : profile.Passes())
        steps.push_back(
            fmt::format("{} {:02X}-{:02X}", profile.Name, pass.LeadFirst, pass.LeadLast));
    steps.emplace_back(profile.SingleBytePass == SingleByteLoop::AddKanaGlyphs ? "ASCII + kana"
                                                                               : "ASCII");
    return steps;
}

int RunRender(const RenderOptions& opt, CliContext& ctx) {
    const auto& profile = ProfileForOption(opt.charset);
    const std::string prefix = "tavelin-cli render: ";

    std::string face = ResolveWindowsFace(opt.font);
    if (face != opt.font)
        ctx.err << fmt::format("{} is not installed here; using {}\n", opt.font, face);

    ChosenFont font{face, ParseStyle(opt.style), 0, 0};
    std::string faceName;
    std::vector<std::uint8_t> charsets;
    try {
        faceName = LocateFont(face).family;
        charsets = SupportedCharsets(face);
    } catch (const FontError& e) {
        ctx.err << prefix << e.what() << "\n";
        return kExitUsage;
    }
    if (opt.script.empty()) {
        font.charset = DefaultCharset(profile, charsets);
    } else {
        font.charset = ScriptNamed(opt.script)->charset;
        if (std::find(charsets.begin(), charsets.end(), font.charset) == charsets.end()) {
            ctx.err << prefix
                    << fmt::format("the font {} has no {} script; it has: {}\n", faceName,
                                   opt.script, ScriptList(charsets));
            return kExitUsage;
        }
    }
    if (!AcceptsCharset(profile, font.charset)) {
        ctx.err << FormatMismatch(profile, faceName) << "\n";
        return kExitFailed;
    }

    // Opened before the wait, so a bad path fails at once.
    std::ofstream out(opt.output, std::ios::binary | std::ios::trunc);
    if (!out) {
        ctx.err << prefix << fmt::format("cannot write the image to {}\n", opt.output);
        return kExitFailed;
    }

    ConsoleGauge gauge(ctx.err, ctx.errIsTerminal, StepNames(profile));
    RenderResult result;
    try {
        result = RenderFontImage(profile, opt.size, font, gauge);
    } catch (const FontError& e) {
        gauge.Finish();
        ctx.err << prefix << e.what() << "\n";
        return kExitUsage;
    }
    gauge.Finish();

    auto bytes = result.image.Bytes();
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
        ctx.err << prefix << fmt::format("could not write all of the image to {}\n", opt.output);
        return kExitFailed;
    }

    const Script* script = ScriptOf(font.charset);
    ctx.out << fmt::format("{} {}x{} in {} ({})\n", profile.Name, opt.size, opt.size, faceName,
                           script ? script->name : "?");
    ctx.out << fmt::format("double-byte length: {} bytes\n", result.DoubleByteLength);
    ctx.out << fmt::format("total length: {} bytes\n", result.image.Length());
    ctx.out << fmt::format("codes without a glyph: {}\n", result.missingGlyphs);
    ctx.out << fmt::format("image written to {}\n", opt.output);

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

void AddRenderCommand(CLI::App& app, CliContext& ctx) {
    auto opt = std::make_shared<RenderOptions>();
    auto* sub = app.add_subcommand("render", "Draw the font image of a character set into a file");
    sub->add_option("--charset", opt->charset, "Character set")
        ->required()
        ->check(CLI::IsMember(CharsetOptionNames()));
    sub->add_option("--size", opt->size, "Glyph size in dots")
        ->check(CLI::IsMember({16, 24}))
        ->capture_default_str();
    sub->add_option("--font", opt->font, "Installed font family, or a font file")->required();
    sub->add_option("--style", opt->style, "Comma-separated: bold, italic, underline, strikeout")
        ->delimiter(',')
        ->check(CLI::IsMember({"bold", "italic", "underline", "strikeout"}));
    std::vector<std::string> scripts;
    for (const auto& s : Scripts()) scripts.emplace_back(s.name);
    sub->add_option("--script", opt->script,
                    "The font's character set to use (default: the character set's own when the "
                    "font has it)")
        ->check(CLI::IsMember(scripts));
    sub->add_option("--output", opt->output, "File the raw image is written to")->required();
    sub->add_option("--preview", opt->preview, "PNG file for a sheet of the glyphs");
    sub->callback([&ctx, opt] {
        try {
            ctx.exitCode = RunRender(*opt, ctx);
        } catch (const std::exception& e) {
            ctx.err << "tavelin-cli render: " << e.what() << "\n";
            ctx.exitCode = kExitFailed;
        }
    });
}

}  // namespace tavelin::cli
