#pragma once
// Fontconfig is called from the chooser, the command line and render threads; its calls are
// serialised here and the library is set up once.
#include <mutex>

namespace tavelin {

// Held while calling fontconfig; the first lock loads the configuration.
std::unique_lock<std::mutex> LockFontconfig();

}  // namespace tavelin
