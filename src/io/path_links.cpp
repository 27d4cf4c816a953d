/*
 * Resolves a path one component at a time with lstat. Each symbolic link is read, and its target's
 * components are put back at the front of the queue, so every link on the way is checked. A link
 * owned by neither the effective user nor root is refused. A final link inside a proc mount is
 * returned as it stands. More than 40 links end in ELOOP. The result is an absolute path, together
 * with whether it exists and whether it is such a proc link.
 */
#include "io/path_links.h"

#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <deque>
#include <vector>

#include "io/io_error.h"

namespace tavelin {

namespace {

// As the kernel allows.
constexpr int kMaxLinks = 40;

// Empty components from repeated or trailing slashes are dropped: "a//b/" gives "a" and "b".
std::deque<std::string> Parts(const std::string& path) {
    std::deque<std::string> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        auto end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        if (end > start) parts.emplace_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

std::string Join(const std::string& dir, const std::string& name) {
    return dir == "/" ? "/" + name : dir + "/" + name;
}

std::string Parent(const std::string& dir) {
    const auto slash = dir.rfind('/');
    // The parent of "/a" and of "/" is "/", so ".." never climbs above the root.
    return slash == 0 || slash == std::string::npos ? "/" : dir.substr(0, slash);
}

std::string CurrentFolder() {
    std::vector<char> buffer(4096);
    // The buffer doubles while getcwd reports ERANGE, so a working folder of any length fits.
    while (!getcwd(buffer.data(), buffer.size())) {
        if (errno != ERANGE) throw FileError(errno, ".", FileErrorReason(errno));
        buffer.resize(buffer.size() * 2);
    }
    return buffer.data();
}

bool OnProc(const std::string& dir) {
    struct statfs fs {};
    return statfs(dir.c_str(), &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC;
}

std::string ReadLink(const std::string& link) {
    std::vector<char> buffer(256);
    for (;;) {
        const ssize_t n = readlink(link.c_str(), buffer.data(), buffer.size());
        if (n < 0) throw FileError(errno, link, FileErrorReason(errno));
        // A result that fills the buffer may be cut short, so the buffer doubles and readlink runs
        // again.
        if (static_cast<std::size_t>(n) < buffer.size()) return {buffer.data(), std::size_t(n)};
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace

ResolvedPath ResolveSafely(const std::string& path) {
    if (path.empty()) throw FileError(ENOENT, "\"\"", "is no file name");
    std::string current = path.starts_with('/') ? "/" : CurrentFolder();
    auto parts = Parts(path);
    int links = 0;
    while (!parts.empty()) {
        const std::string part = std::move(parts.front());
        parts.pop_front();
        if (part == ".") continue;
        if (part == "..") {
            // The ".." is handled as text on the folder reached so far. Links were already
            // followed into current, so ".." goes to the parent of where a link led.
            current = Parent(current);
            continue;
        }
        const std::string next = Join(current, part);
        struct stat st {};
        if (lstat(next.c_str(), &st) != 0) {
            const int error = errno;
            // Only the last component may be missing, since that is the name an output will
            // create.
            if (error == ENOENT && parts.empty()) return {next, false, false};
            if (error == ENOENT)
                throw FileError(error, path, "cannot be created: its folder does not exist");
            throw FileError(error, next, FileErrorReason(error));
        }
        if (!S_ISLNK(st.st_mode)) {
            if (!parts.empty() && !S_ISDIR(st.st_mode))
                throw FileError(ENOTDIR, path, "cannot be created: " + next + " is not a folder");
            current = next;
            continue;
        }
        if (st.st_uid != geteuid() && st.st_uid != 0)
            throw FileError(EACCES, path,
                            "is refused: " + next +
                                " is a symbolic link that belongs to another user (uid " +
                                std::to_string(st.st_uid) +
                                "), who could point it at any file; remove it or write to a "
                                "name in a folder of your own");
        // /proc/self/fd/N and its kind lead to an open file, not to a name.
        if (parts.empty() && OnProc(current)) return {next, true, true};
        if (++links > kMaxLinks) throw FileError(ELOOP, path, FileErrorReason(ELOOP));
        const auto target = ReadLink(next);
        auto more = Parts(target);
        parts.insert(parts.begin(), more.begin(), more.end());
        // An absolute target restarts at the root. A relative target goes on from the link's own
        // folder, which current still is.
        if (target.starts_with('/')) current = "/";
    }
    return {current, true, false};
}

}  // namespace tavelin
