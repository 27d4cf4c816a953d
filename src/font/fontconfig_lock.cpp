/*
 * One static mutex serialises fontconfig calls, and the first lock also runs FcInit while holding
 * it.
 */
#include "font/fontconfig_lock.h"

#include <fontconfig/fontconfig.h>

#include "font/font_error.h"

namespace tavelin {

std::unique_lock<std::mutex> LockFontconfig() {
    static std::mutex mutex;
    static bool ready = false;
    std::unique_lock lock(mutex);
    if (!ready) {
        // On failure `ready` stays false, so the next lock tries FcInit again.
        if (!FcInit())
            throw FontError("fontconfig could not load its configuration; run fc-cache -f");
        ready = true;
    }
    return lock;
}

}  // namespace tavelin
