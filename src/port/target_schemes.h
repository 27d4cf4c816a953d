#pragma once
// Target texts beyond the seven ports: device paths and device URIs.
#include <string_view>

#include <string>

#include "port/backends/backends.h"
#include "port/port_failure.h"

namespace tavelin {

// A path (anything without a scheme) or "scheme:..." of a known scheme. Throws TargetError for
// an unknown scheme, DeviceError when the device cannot be opened.
OpenedTarget OpenTargetText(std::string_view target, const TargetContext& ctx);

// Whether the text starts with a scheme of the table ("socket://", "file:", ...).
bool HasKnownScheme(std::string_view target);

// Why a target text cannot be opened whatever the machine has (an unknown scheme, nothing
// after it, a relative path, a control character); empty when it may be tried.
std::string TargetProblem(std::string_view target);

// What a target text most likely opens, before it is opened.
DeviceClass GuessTargetClass(std::string_view target);

// The device node a path, serial: or parallel: target names ("serial:/dev/ttyUSB0?baud=9600"
// -> "/dev/ttyUSB0"); empty for the other targets.
std::string NodeOfTarget(std::string_view target);
// The printer a target names, so that two texts for one device compare equal: "COM1",
// "/dev/ttyS0" and "serial:/dev/ttyS0?baud=9600" all give the node's real path. Texts that name
// no device node come back as written.
std::string CanonicalTarget(std::string_view target);

}  // namespace tavelin
