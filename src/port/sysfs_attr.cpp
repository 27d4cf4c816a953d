/*
 * Reads what sysfs shows about device nodes: the group that owns a node, one-line attribute files,
 * and the ids and texts of the USB device that a class entry sits under.
 */
#include "port/sysfs_attr.h"

#include <grp.h>
#include <sys/stat.h>

#include <fstream>
#include <system_error>
#include <vector>

namespace tavelin {

namespace fs = std::filesystem;

std::string GroupOfNode(const fs::path& node) {
    struct stat st {};
    if (::stat(node.c_str(), &st) != 0) return {};
    group grp{};
    group* found = nullptr;
    std::vector<char> buffer(4096);
    // A failed lookup or a gid with no group entry falls back to the number, so gid 20 with no
    // name gives "20".
    if (getgrgid_r(st.st_gid, &grp, buffer.data(), buffer.size(), &found) != 0 || !found)
        return std::to_string(st.st_gid);
    return found->gr_name;
}

std::string ReadSysfsAttr(const fs::path& file) {
    std::ifstream in(file);
    std::string line;
    if (!in || !std::getline(in, line)) return {};
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' '))
        line.pop_back();
    return line;
}

namespace {

std::optional<std::uint16_t> HexId(const fs::path& file) {
    const auto text = ReadSysfsAttr(file);
    // At most four hex digits fit in 16 bits, so a longer text is refused rather than cut down by
    // the cast.
    if (text.empty() || text.size() > 4) return std::nullopt;
    try {
        std::size_t used = 0;
        const auto v = std::stoul(text, &used, 16);
        if (used != text.size()) return std::nullopt;
        return static_cast<std::uint16_t>(v);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace

std::optional<UsbDeviceInfo> UsbDeviceOf(const fs::path& deviceDir) {
    std::error_code ec;
    auto dir = fs::canonical(deviceDir, ec);
    if (ec) return std::nullopt;
    // Links are resolved first, then each parent is tried in turn; the loop stops at "/", which
    // has no relative path.
    for (; dir.has_relative_path(); dir = dir.parent_path()) {
        if (!fs::exists(dir / "idVendor", ec)) continue;
        const auto vendor = HexId(dir / "idVendor");
        const auto product = HexId(dir / "idProduct");
        if (!vendor || !product) return std::nullopt;
        return UsbDeviceInfo{*vendor, *product, ReadSysfsAttr(dir / "manufacturer"),
                             ReadSysfsAttr(dir / "product"), ReadSysfsAttr(dir / "serial")};
    }
    return std::nullopt;
}

}  // namespace tavelin
