// Target texts as a user types them. The system calls all fail, so nothing is ever opened;
// texts that would write a file, look up a host or ask a CUPS server only go through parsing.
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>

#include "port/ascii_case.h"
#include "port/cups/cups_target.h"
#include "port/target_schemes.h"

namespace {

class NoSystem : public tavelin::SysCalls {
  public:
    int Open(const char*, int, mode_t) override { return Refuse(); }
    int Socket(int, int, int) override { return Refuse(); }
    int Connect(int, const sockaddr*, socklen_t) override { return Refuse(); }
    ssize_t Write(int, const void*, std::size_t) override { return Refuse(); }

  private:
    static int Refuse() {
        errno = EACCES;
        return -1;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    const auto cups = tavelin::ParseCupsTarget(text, error);
    if (!cups && error.empty()) __builtin_trap();  // a refusal must say why
    for (const char* outward : {"file:", "socket:", "cups:", "ipp:"})
        if (tavelin::StartsWithNoCase(text, outward)) return 0;
    static NoSystem sys;
    try {
        tavelin::OpenTargetText(text, {sys, 0});
    } catch (const std::exception&) {
    }
    return 0;
}
