/*
 * Writes an output in one of two ways: straight into an existing node that is not a regular file,
 * or into a file of its own in the target's folder that replaces the target only on Commit. The
 * constructor resolves the name and picks the way. Write, or a caller holding the released
 * descriptor, fills the file. Commit syncs, closes, names and renames it. Discard, run by the
 * destructor, closes the descriptor and removes our named file unless it was committed. The
 * committed_ flag and a cleared temporary_ keep a moved-from or committed object from deleting
 * anything.
 */
#include "io/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

#include "io/io_error.h"
#include "io/path_links.h"

namespace tavelin {

namespace {

constexpr int kNameAttempts = 100;

std::string FolderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    // Resolved paths start with a slash, so "/a/b" gives "/a" and "/b" gives "/".
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string OurName(const std::string& final) {
    // One generator per thread, seeded once, so threads do not draw the same sequence.
    static thread_local std::mt19937_64 random{std::random_device{}()};
    const auto slash = final.rfind('/');
    // Builds a hidden name beside the final one: "/out/a.bin" becomes "/out/.a.bin.PID-N.part".
    // The process id and the random number keep two writers apart.
    return final.substr(0, slash + 1) + "." + final.substr(slash + 1) + "." +
           std::to_string(getpid()) + "-" + std::to_string(random() % 1'000'000'000) + ".part";
}

int CloseChecked(int fd) {
    // Linux closes the descriptor even when close reports an error: never retried.
    return close(fd) == 0 || errno == EINTR ? 0 : errno;
}

}  // namespace

OutputFile::OutputFile(std::string path, OutputWrites writes) : path_(std::move(path)) {
    const ResolvedPath resolved = ResolveSafely(path_);
    final_ = resolved.path;
    struct stat st {};
    const bool exists = resolved.exists && stat(final_.c_str(), &st) == 0;
    // A /proc name, or an existing node that is not a regular file, is written where it is.
    // Anything else goes the temporary-file way below.
    if (resolved.procLink || (exists && !S_ISREG(st.st_mode))) {
        if (exists && S_ISDIR(st.st_mode)) throw FileError(EISDIR, path_, FileErrorReason(EISDIR));
        inPlace_ = true;
        // No O_TRUNC and no O_CREAT: the node is written, never replaced. O_NONBLOCK: a FIFO
        // nobody reads fails at once (ENXIO) instead of waiting in open().
        const int flags =
            O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (resolved.procLink ? 0 : O_NOFOLLOW);
        fd_ = open(final_.c_str(), flags);
        if (fd_ < 0) throw FileError(errno, path_, FileErrorReason(errno));
        struct stat opened {};
        // For a name outside /proc, a regular file found now means the node was replaced after the
        // stat. Writing in place would then skip the temporary file and its Commit.
        if (fstat(fd_, &opened) != 0 || (!resolved.procLink && S_ISREG(opened.st_mode))) {
            Discard();
            throw FileError(EAGAIN, path_, "changed while it was opened; try again");
        }
        if (writes == OutputWrites::Blocking)
            fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
        return;
    }

    // Our own file beside the final one: unnamed until Commit where the system allows.
    const std::string folder = FolderOf(final_);
    // The new file starts with the old file's permission bits, or 0666 for a new name, which the
    // umask then narrows. The fchmod below restores the old bits exactly.
    const mode_t mode = exists ? (st.st_mode & 07777) : 0666;
    fd_ = open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    unnamed_ = fd_ >= 0;
    // These errors mean that no unnamed file can be made here. Instead, a named file is made with
    // O_EXCL, and fresh random names are tried while they collide.
    if (fd_ < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
            temporary_ = OurName(final_);
            fd_ = open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                       mode);
            if (fd_ >= 0 || errno != EEXIST) break;
        }
        // The name is cleared so that Discard never unlinks a name this object did not create.
        if (fd_ < 0) temporary_.clear();
    }
    if (fd_ < 0) {
        const int error = errno;
        if (error == EACCES || error == EPERM || error == EROFS)
            throw FileError(error, path_,
                            "cannot be written: no new file can be made in its folder " + folder +
                                " (" + std::strerror(error) + ")");
        throw FileError(error, path_, FileErrorReason(error));
    }
    if (exists) {
        // The final file's permissions and, where we may, its owner and group.
        fchmod(fd_, mode);
        // A failed fchown is ignored, and the file is then kept with the writer's own owner and
        // group.
        if (st.st_uid != geteuid() || st.st_gid != getegid()) [[maybe_unused]]
            const int ignored = fchown(fd_, st.st_uid, st.st_gid);
    }
}

OutputFile::OutputFile(OutputFile&& other) noexcept
    : path_(std::move(other.path_)),
      final_(std::move(other.final_)),
      temporary_(std::move(other.temporary_)),
      inPlace_(other.inPlace_),
      unnamed_(other.unnamed_),
      committed_(other.committed_),
      fd_(other.ReleaseFd()) {
    // The moved-from object is marked committed and has no name, so its destructor removes
    // nothing.
    other.temporary_.clear();
    other.committed_ = true;
}

OutputFile::~OutputFile() {
    Discard();
}

void OutputFile::Discard() noexcept {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    // Only an uncommitted file with a name of our own is removed. In-place outputs never set
    // temporary_, so the node they wrote stays.
    if (!committed_ && !temporary_.empty()) unlink(temporary_.c_str());
    temporary_.clear();
}

int OutputFile::ReleaseFd() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

void OutputFile::Write(std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write that returns 0 for a nonzero count is reported as EIO, so the loop cannot
            // spin.
            const int error = n < 0 ? errno : EIO;
            throw FileError(error, path_, FileErrorReason(error));
        }
        bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
}

void OutputFile::Commit(int fd) {
    // With no descriptor passed, the object's own descriptor is taken. After ReleaseFd, the caller
    // must pass the descriptor back here.
    if (fd < 0) fd = ReleaseFd();
    if (fd < 0) throw FileError(EBADF, path_, "was already closed");
    fd_ = fd;
    // A device or FIFO has nothing to sync; a regular file must be on disk before its name is.
    struct stat st {};
    const bool regular = fstat(fd_, &st) == 0 && S_ISREG(st.st_mode);
    int error = regular && fsync(fd_) != 0 ? errno : 0;
    // The unnamed file is named before the close, because the link is made through its open
    // descriptor. The close itself runs even after an earlier error, and the first error is the
    // one reported.
    if (error == 0 && unnamed_) error = NameOurFile();
    const int closeError = CloseChecked(ReleaseFd());
    if (error == 0) error = closeError;
    // rename puts our file in the final file's place in one step. For in-place outputs there is
    // nothing to rename.
    if (error == 0 && !inPlace_ && rename(temporary_.c_str(), final_.c_str()) != 0) error = errno;
    if (error != 0) {
        Discard();
        throw FileError(error, path_, FileErrorReason(error));
    }
    committed_ = true;
    if (inPlace_) return;
    temporary_.clear();
    const int folder = open(FolderOf(final_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        // The folder is synced so that the new name is on disk too. EINVAL, from file systems that
        // cannot sync a folder, is not treated as an error.
        error = fsync(folder) != 0 && errno != EINVAL ? errno : 0;
        close(folder);
        if (error != 0) throw FileError(error, path_, FileErrorReason(error));
    }
}

int OutputFile::NameOurFile() {
    // Links the open unnamed file to a fresh random name through its /proc entry, and tries new
    // names while the chosen one already exists. Any other error ends the tries, and errno is
    // returned.
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        temporary_ = OurName(final_);
        if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temporary_.c_str(), AT_SYMLINK_FOLLOW) == 0)
            return 0;
        // Without /proc, root may still name it by its descriptor.
        if (errno == ENOENT && linkat(fd_, "", AT_FDCWD, temporary_.c_str(), AT_EMPTY_PATH) == 0)
            return 0;
        if (errno != EEXIST) break;
    }
    const int error = errno;
    temporary_.clear();
    return error;
}

void WriteOutputFile(const std::string& path, std::span<const std::uint8_t> bytes) {
    OutputFile out(path);
    out.Write(bytes);
    out.Commit();
}

}  // namespace tavelin
