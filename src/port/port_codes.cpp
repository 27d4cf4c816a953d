/*
 * Looks up entries of the seven-entry PortTable by item index, code, typed name or Linux node.
 * Each lookup is a linear scan in table order.
 */
#include "port/port_codes.h"

#include "port/ascii_case.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <string>

namespace tavelin {

PortCode PortCodeOf(int itemIndex) {
    for (const auto& e : PortTable)
        if (e.ItemIndex == itemIndex) return e.Code;
    // An index outside the table, such as 7, throws out_of_range; index 5 gives code 6.
    throw std::out_of_range("no port item with index " + std::to_string(itemIndex));
}

const PortEntry* PortEntryOf(PortCode code) {
    for (const auto& e : PortTable)
        if (e.Code == code) return &e;
    return nullptr;
}

std::vector<std::string> PortItemNames() {
    std::vector<std::string> names;
    for (const auto& e : PortTable) names.emplace_back(PortItemNameOf(e));
    return names;
}

std::optional<PortCode> PortCodeOfName(std::string_view name) {
    const auto upper = AsciiUpper(name);
    for (const auto& e : PortTable)
        if (upper == PortItemNameOf(e)) return e.Code;
    return std::nullopt;
}

const PortEntry* PortEntryOfLinuxDevice(std::string_view path) {
    for (const auto& e : PortTable)
        if (!e.LinuxDevice.empty() && e.LinuxDevice == path) return &e;
    return nullptr;
}

}  // namespace tavelin
