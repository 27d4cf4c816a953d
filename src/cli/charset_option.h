#pragma once
// The command line's names for the four character sets, shared by the subcommands that take one.
#include <string>
#include <string_view>
#include <vector>

#include "charset_profiles.h"

namespace tavelin::cli {

// "big5", "gb", "japanese", "korean", in profile order.
const std::vector<std::string>& CharsetOptionNames();
// The profile of a name from the list above; throws std::out_of_range for any other.
const CharsetProfile& ProfileForOption(std::string_view name);

}  // namespace tavelin::cli
