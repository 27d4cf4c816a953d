#pragma once
// The command line's names for the four character sets, shared by the subcommands that take one.
#include <string>
#include <string_view>
#include <vector>

#include "profiles/charset_profiles.h"

namespace CLI {
class App;
}

namespace tavelin::cli {

// "big5", "gb", "japanese", "korean", in profile order.
const std::vector<std::string>& CharsetOptionNames();
// The profile of a name from the list above; throws std::out_of_range for any other.
const CharsetProfile& ProfileForOption(std::string_view name);

// --charset (required) and --size {16,24}.
void AddCharsetOptions(CLI::App& sub, std::string& charset, int& size);

}  // namespace tavelin::cli
