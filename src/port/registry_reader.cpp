/*
 * Tells whether a list holds a name, comparing each letter through std::tolower so that case is
 * ignored.
 */
#include "registry_reader.h"

#include <algorithm>
#include <cctype>

namespace tavelin {

bool ContainsName(const std::vector<std::string>& list, std::string_view name) {
    auto same = [name](const std::string& s) {
        // Both ranges are given, so the lengths must match too: "COM1" does not equal "COM10".
        return std::equal(s.begin(), s.end(), name.begin(), name.end(), [](char a, char b) {
            return std::tolower(static_cast<unsigned char>(a)) ==
                   std::tolower(static_cast<unsigned char>(b));
        });
    };
    return std::any_of(list.begin(), list.end(), same);
}

}  // namespace tavelin
