#pragma once
// Letter case of port names, registry names and URI schemes: ASCII only, as they are.
#include <string>
#include <string_view>

namespace tavelin {

std::string AsciiUpper(std::string_view text);
std::string AsciiLower(std::string_view text);
bool EqualsNoCase(std::string_view a, std::string_view b);
bool StartsWithNoCase(std::string_view text, std::string_view prefix);

}  // namespace tavelin
