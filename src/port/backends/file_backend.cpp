// A file that takes the stream as the printer would get it. A regular file is replaced only
// once the whole stream is on disk; a FIFO, terminal or /dev/stdout is written in place.
#include <fmt/format.h>

#include <cerrno>

#include "io/io_error.h"
#include "io/output_file.h"
#include "port/backends/backends.h"
#include "port/port_codes.h"

namespace tavelin {

namespace {

class FileDevice : public FdDevice {
  public:
    FileDevice(SysCalls& sys, OutputFile output)
        : FdDevice(sys, UniqueFd(sys, output.ReleaseFd()), output.Path()),
          output_(std::move(output)) {}

    std::string FailureReason() const override {
        if (!commitFailure_.empty()) return commitFailure_;
        if (LastError() == EPIPE)
            return fmt::format(
                "lost its reader after {} bytes: the program reading it went away before the end",
                BytesTaken());
        return {};
    }

  protected:
    // Everything written: on disk and under its name, or the old file left as it was.
    bool DrainBeyond(int, Clock::time_point, const Pump&) override {
        if (committed_) return true;
        try {
            output_.Commit(TakeFd().release());
        } catch (const FileError& e) {
            commitFailure_ =
                fmt::format("could not be completed after {} bytes: {}{}", BytesTaken(), e.reason(),
                            output_.InPlace() ? "" : "; the old file is left as it was");
            Fail(e.code().value());
            return false;
        }
        committed_ = true;
        return true;
    }

  private:
    OutputFile output_;
    std::string commitFailure_;
    bool committed_ = false;
};

}  // namespace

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
    try {
        OutputFile output(path, OutputWrites::NonBlocking);
        OpenedTarget opened;
        opened.kind = kFileKind;
        opened.path = path;
        opened.device = std::make_unique<FileDevice>(ctx.sys, std::move(output));
        return opened;
    } catch (const FileError& e) {
        throw DeviceError(e.code().value(), path, "create " + path, e.reason());
    }
}

}  // namespace tavelin
