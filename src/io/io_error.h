#pragma once
// An error on a named file: errno, the path, and the reason in words a user can act on.
#include <string>
#include <system_error>

namespace tavelin {

class FileError : public std::system_error {
  public:
    // what(): "PATH REASON", e.g. "/tmp/x.bin is a folder, not a file".
    FileError(int error, std::string path, std::string reason)
        : std::system_error(error, std::generic_category()),
          path_(std::move(path)),
          reason_(std::move(reason)),
          message_(path_ + " " + reason_) {}
    const char* what() const noexcept override { return message_.c_str(); }
    const std::string& path() const noexcept { return path_; }
    const std::string& reason() const noexcept { return reason_; }

  private:
    std::string path_;
    std::string reason_;
    std::string message_;
};

// The reason for an errno in words: "is full", "has no reader", "permission denied", ...
std::string FileErrorReason(int error);

}  // namespace tavelin
