/*
 * Walks the USB printer class key through a RegistryReader to pick a printer's device path. Each
 * interface subkey whose name carries a vendor marker must have Control\Linked equal to 1; among
 * those, the one whose Device Parameters\Port Number equals the wanted number wins, and otherwise
 * the first linked one without a matching port is kept. The reader holds one current key, so every
 * value read follows the OpenKey of its key.
 */
#include "port/usb/usb_discovery.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <vector>

#include "port/ascii_case.h"
#include "port/platform.h"
#include "port/usb/registry_reader.h"

namespace tavelin {

namespace {

bool HasVendorMarker(std::string_view keyName) {
    // Upper-casing lets a marker match key names written in lower case too.
    const auto upper = AsciiUpper(keyName);
    return std::any_of(std::begin(kUsbVendorMarkers), std::end(kUsbVendorMarkers),
                       [&](std::string_view m) { return upper.find(m) != std::string::npos; });
}

// The link of the opened "\#" key, as a "\\?\" path.
std::string LinkOf(RegistryReader& reader) {
    const auto stored = reader.ReadString("SymbolicLink");
    // The first four characters of the stored link are replaced by the prefix; a link of four
    // characters or fewer gives the bare prefix.
    return std::string(kUsbPathPrefix) + (stored.size() > 4 ? stored.substr(4) : std::string());
}

}  // namespace

std::string FindUsbPrinterPath(RegistrySource& registry, std::int32_t WantedPortNumber) {
    std::string linkPath;
    const auto reader = registry.Open();
    std::vector<std::string> keyNames;
    std::vector<std::string> valueNames;
    const std::string base(kUsbPrinterClassKey);
    if (!reader->OpenKey(base, false)) return linkPath;
    reader->GetKeyNames(keyNames);

    // Only the first fallback sticks, because linkPath is then no longer empty; a later exact
    // match still overwrites it before breaking.
    auto fallback = [&](const std::string& name) {
        if (linkPath.empty() && reader->OpenKey(base + "\\" + name + "\\#", false))
            linkPath = LinkOf(*reader);
    };

    for (const auto& name : keyNames) {
        if (!HasVendorMarker(name)) continue;
        if (!reader->OpenKey(base + "\\" + name + "\\#\\Control", false)) continue;
        reader->GetValueNames(valueNames);
        // A missing Linked value is treated the same as an unlinked interface.
        if (!ContainsName(valueNames, "Linked") || reader->ReadInteger("Linked") != 1) continue;

        if (!reader->OpenKey(base + "\\" + name + "\\#\\Device Parameters", false)) {
            fallback(name);
            continue;
        }
        reader->GetValueNames(valueNames);
        if (!ContainsName(valueNames, "Port Number") ||
            reader->ReadInteger("Port Number") != WantedPortNumber) {
            fallback(name);
            continue;
        }
        // When the link key of an exact match cannot be opened, the walk goes on and any earlier
        // fallback stays.
        if (!reader->OpenKey(base + "\\" + name + "\\#", false)) continue;
        linkPath = LinkOf(*reader);
        break;
    }
    return linkPath;
}

bool IsUsbPrinterPath(std::string_view name) {
    // For "\\?\USB#..." the characters at zero-based positions 4 to 6 are "USB"; names shorter
    // than seven characters fail.
    return name.size() >= 7 && AsciiUpper(name.substr(4, 3)) == "USB";
}

}  // namespace tavelin
