// A file that takes the stream as the printer would get it: created, or emptied first.
#include <fcntl.h>

#include <cerrno>

#include "port/backends/backends.h"
#include "port/port_codes.h"

namespace tavelin {

// file:PATH, file:/abs/path or file:///abs/path.
OpenedTarget OpenFileTarget(std::string_view rest, const TargetContext& ctx) {
    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
        if (!rest.starts_with('/'))
            throw TargetError(
                "names another host: file: takes a local path, as in file:///tmp/font.bin");
    }
    if (rest.empty()) throw TargetError("needs a path, as in file:/tmp/font.bin");
    const std::string path(rest);
    const int fd =
        ctx.sys.Open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) {
        const int error = errno;
        throw DeviceError(error, path, "create " + path);
    }
    OpenedTarget opened;
    opened.kind = kFileKind;
    opened.path = path;
    opened.device = std::make_unique<FdDevice>(ctx.sys, UniqueFd(ctx.sys, fd), path);
    return opened;
}

}  // namespace tavelin
