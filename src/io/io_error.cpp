/*
 * Turns an errno into the words that follow a path in a FileError message. The errors met in this
 * program's file handling get their own wording, and the system's own text is used for any other
 * error.
 */
#include "io/io_error.h"

#include <cerrno>
#include <cstring>

namespace tavelin {

std::string FileErrorReason(int error) {
    switch (error) {
        case ENOENT:
            return "does not exist";
        case EACCES:
        case EPERM:
            return "cannot be opened: permission denied";
        case EISDIR:
            return "is a folder, not a file";
        case ENXIO:
            return "is a pipe (FIFO) that no program is reading: start the reader first";
        case EPIPE:
            return "lost its reader: the program reading it went away before the end";
        case ENOSPC:
        case EDQUOT:
            return "is full";
        case EFBIG:
            return "cannot grow any larger";
        case EROFS:
            return "is on a read-only file system";
        case ELOOP:
            return "leads through too many symbolic links";
        case ENAMETOOLONG:
            return "is a name longer than this system takes";
        default:
            // Any other errno keeps its system description after "failed: ", so no error is left
            // without words.
            return std::string("failed: ") + std::strerror(error);
    }
}

}  // namespace tavelin
