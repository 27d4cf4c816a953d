#pragma once
// Target texts beyond the seven ports: device paths and device URIs.
#include <string_view>

#include "port/backends/backends.h"

namespace tavelin {

// A path (anything without a scheme) or "scheme:..." of a known scheme. Throws TargetError for
// an unknown scheme, DeviceError when the device cannot be opened.
OpenedTarget OpenTargetText(std::string_view target, const TargetContext& ctx);

// Whether the text starts with a scheme of the table ("socket://", "file:", ...).
bool HasKnownScheme(std::string_view target);

// The printer a target names, so that two texts for one device compare equal: "COM1",
// "/dev/ttyS0" and "serial:/dev/ttyS0?baud=9600" all give the node's real path. Texts that name
// no device node come back as written.
std::string CanonicalTarget(std::string_view target);

}  // namespace tavelin
