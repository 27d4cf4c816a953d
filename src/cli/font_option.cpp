/*
 * Turns --font, --style and --script into the ChosenFont that the download and preview commands
 * render with. AddFontOptions binds the options to a FontOptions. ResolveFontOptions, run after
 * parsing, maps the name to an installed face, locates it and picks a character set the font
 * supports. It reports each failure on stderr under the caller's prefix.
 */
#include "cli/font_option.h"

#include <fmt/format.h>

#include <CLI/CLI.hpp>
#include <algorithm>

#include "font/font_catalog.h"
#include "font/font_error.h"
#include "font/font_lookup.h"

namespace tavelin::cli {

namespace {

// A flag is set if its word appears at least once; order and repeats make no difference.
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
        // A character set with no known script is listed by its number.
        list += s ? std::string(s->name) : std::to_string(c);
    }
    return list;
}

}  // namespace

void AddFontOptions(CLI::App& sub, FontOptions& opt) {
    sub.add_option("--font", opt.font, "Installed font family, or a font file")->required();
    sub.add_option("--style", opt.style, "Comma-separated: bold, italic, underline, strikeout")
        ->delimiter(',')
        ->check(CLI::IsMember({"bold", "italic", "underline", "strikeout"}));
    // --script accepts only the names that Scripts() lists.
    std::vector<std::string> scripts;
    for (const auto& s : Scripts()) scripts.emplace_back(s.name);
    sub.add_option("--script", opt.script,
                   "The font's character set to use (default: the character set's own when the "
                   "font has it)")
        ->check(CLI::IsMember(scripts));
}

std::optional<ResolvedFont> ResolveFontOptions(const FontOptions& opt,
                                               const CharsetProfile& profile, CliContext& ctx,
                                               const std::string& prefix) {
    std::string face = ResolveWindowsFace(opt.font);
    // A substituted face is only noted and does not stop the command.
    if (face != opt.font)
        ctx.err << fmt::format("{} is not installed here; using {}\n", opt.font, face);

    ChosenFont font{face, ParseStyle(opt.style), 0, 0};
    std::vector<std::uint8_t> charsets;
    std::string family;
    try {
        family = LocateFont(face).family;
        // Both lookups can throw FontError for a face that cannot be found; that is reported as a
        // usage failure.
        charsets = SupportedCharsets(face);
    } catch (const FontError& e) {
        ctx.err << prefix << e.what() << "\n";
        return std::nullopt;
    }
    if (opt.script.empty()) {
        // Without --script, DefaultCharset picks from the font's character sets using the profile.
        font.charset = DefaultCharset(profile, charsets);
    } else {
        font.charset = ScriptNamed(opt.script)->charset;
        // An explicit script that the font lacks is refused rather than replaced, and the message
        // lists the scripts the font does have.
        if (std::find(charsets.begin(), charsets.end(), font.charset) == charsets.end()) {
            ctx.err << prefix
                    << fmt::format("the font {} has no {} script; it has: {}\n", family, opt.script,
                                   ScriptList(charsets));
            return std::nullopt;
        }
    }
    return ResolvedFont{font, family};
}

}  // namespace tavelin::cli
