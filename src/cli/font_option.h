#pragma once
// --font, --style and --script: the font dialog's answer given on the command line.
#include <optional>
#include <string>
#include <vector>

#include "cli/cli_context.h"
#include "font/chosen_font.h"
#include "profiles/charset_profiles.h"

namespace tavelin::cli {

struct FontOptions {
    std::string font;
    std::vector<std::string> style;
    std::string script;
};

void AddFontOptions(CLI::App& sub, FontOptions& opt);

struct ResolvedFont {
    ChosenFont font;
    std::string family;  // as the face names itself, for messages
};

// The font as the chooser would hand it over, in the profile's own script unless --script
// says otherwise. Prints why and gives nullopt for an unknown font or a script it lacks (a
// usage error).
std::optional<ResolvedFont> ResolveFontOptions(const FontOptions& opt,
                                               const CharsetProfile& profile, CliContext& ctx,
                                               const std::string& prefix);

}  // namespace tavelin::cli
