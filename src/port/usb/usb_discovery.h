#pragma once
// Finding the device path of a USB printer among the registered USB printer interfaces.
#include <cstdint>
#include <string>
#include <string_view>

namespace tavelin {

class RegistrySource;

// The device interface class of USB printers.
inline constexpr std::string_view kUsbPrinterInterfaceClass =
    "{28d78fad-5a12-11d1-ae5b-0000f803a8c2}";
inline constexpr std::string_view kUsbPrinterClassKey =
    "\\SYSTEM\\CurrentControlSet\\Control\\DeviceClasses\\{28d78fad-5a12-11d1-ae5b-0000f803a8c2}";
// Vendors whose printers the walk accepts, looked for in the upper-cased interface key name.
inline constexpr std::string_view kUsbVendorMarkers[] = {"VID_195", "VID_067"};
inline constexpr std::string_view kUsbPathPrefix = "\\\\?\\";

// The interface whose "Port Number" equals `WantedPortNumber`, else the first other linked one
// of a wanted vendor: its path "\\?\..."; empty when none qualifies. Registry errors escape.
std::string FindUsbPrinterPath(RegistrySource& registry, std::int32_t WantedPortNumber);

// Characters 5 to 7 of the upper-cased name are "USB".
bool IsUsbPrinterPath(std::string_view name);

}  // namespace tavelin
