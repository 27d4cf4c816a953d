/*
 * Case-insensitive membership of a name in a list of registry names, by EqualsNoCase.
 */
#include "port/usb/registry_reader.h"

#include "port/ascii_case.h"

#include <algorithm>
#include <cctype>

namespace tavelin {

bool ContainsName(const std::vector<std::string>& list, std::string_view name) {
    auto same = [name](const std::string& s) { return EqualsNoCase(s, name); };
    return std::any_of(list.begin(), list.end(), same);
}

}  // namespace tavelin
