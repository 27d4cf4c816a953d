/*
 * Maps the command line's character set names to profiles by position, so a name's index in the
 * list is its profile's index. It also registers --charset and --size, so CLI11 refuses any other
 * value before a command runs.
 */
#include "cli/charset_option.h"

#include <CLI/CLI.hpp>
#include <stdexcept>
#include <vector>

#include "profiles/image_layout.h"

namespace tavelin::cli {

const std::vector<std::string>& CharsetOptionNames() {
    static const std::vector<std::string> names = {"big5", "gb", "japanese", "korean"};
    return names;
}

const CharsetProfile& ProfileForOption(std::string_view name) {
    const auto& names = CharsetOptionNames();
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) return ProfileByIndex(static_cast<int>(i));
    // Unreachable from a parsed command line, since --charset was already checked against these
    // same names.
    throw std::out_of_range("no character set named " + std::string(name));
}

void AddCharsetOptions(CLI::App& sub, std::string& charset, int& size) {
    sub.add_option("--charset", charset, "Character set")
        ->required()
        ->check(CLI::IsMember(CharsetOptionNames()));
    // The default shown in help is whatever value the bound variable holds when the option is
    // added.
    sub.add_option("--size", size, "Glyph size in dots")
        ->check(CLI::IsMember(std::vector<int>(kCellSizes.begin(), kCellSizes.end())))
        ->capture_default_str();
}

}  // namespace tavelin::cli
