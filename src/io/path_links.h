#pragma once
// Where a name leads, following symbolic links only when it is safe: a link is followed when
// it belongs to the user running us or to root. One planted by anyone else (in /tmp, say) could
// send root's write onto any file; such a link is refused and its target never touched.
#include <string>

namespace tavelin {

struct ResolvedPath {
    std::string path;     // the name with every link resolved; the last part may not exist
    bool exists = false;  // whether `path` exists
    // A link of /proc that names an open file (/dev/stdout, /proc/self/fd/N): not a path to
    // resolve further; opened as it is.
    bool procLink = false;
};

// Throws FileError: EACCES for a link that belongs to another user, ELOOP for too many links,
// ENOENT when a folder on the way does not exist, and what lstat says otherwise.
ResolvedPath ResolveSafely(const std::string& path);

}  // namespace tavelin
