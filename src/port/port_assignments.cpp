/*
 * Keeps the map from port items to targets, merged from the [ports] group of GLib key files,
 * together with the user's key file for editing and saving. Load reads the system files in order
 * and the user's file last, each through Collect, so later files override earlier ones. An entry
 * with an empty target is kept, and it hides any earlier target. Assign and Unassign change the
 * merged map and the user's key file together; only Save writes to disk. ParseAssignment and
 * ReadAssignments apply the same item and target rules to outside text.
 */
#include "port/port_assignments.h"

#include <fmt/format.h>
#include <glib.h>

#include <cerrno>
#include <cstdlib>

#include "port/ascii_case.h"
#include "port/port_codes.h"
#include "port/target_schemes.h"

namespace tavelin {

namespace fs = std::filesystem;

namespace {

constexpr const char* kGroup = "ports";

std::string NameList() {
    std::string list;
    for (const auto& name : PortItemNames()) list += (list.empty() ? "" : ", ") + name;
    return list;
}

struct GErrorDeleter {
    void operator()(GError* e) const { g_error_free(e); }
};
using ErrorPtr = std::unique_ptr<GError, GErrorDeleter>;

struct GFreeDeleter {
    void operator()(void* p) const { g_free(p); }
};

struct KeyFileDeleter {
    void operator()(GKeyFile* k) const { g_key_file_unref(k); }
};
using KeyFilePtr = std::unique_ptr<GKeyFile, KeyFileDeleter>;

// Puts the valid entries of the [ports] group into `into`, later files over earlier ones.
void Collect(GKeyFile* file, const std::string& where, std::map<std::string, std::string>& into,
             std::vector<std::string>& problems) {
    gsize count = 0;
    std::unique_ptr<gchar*, decltype(&g_strfreev)> keys(
        g_key_file_get_keys(file, kGroup, &count, nullptr), g_strfreev);
    // A file without a [ports] group yields no keys and adds nothing.
    if (!keys) return;
    for (gsize i = 0; i < count; ++i) {
        const std::string key = keys.get()[i];
        GError* error = nullptr;
        std::unique_ptr<gchar, GFreeDeleter> value(
            g_key_file_get_string(file, kGroup, key.c_str(), &error));
        if (!value) {
            // A value GLib cannot read (not UTF-8) is passed over aloud, never as "unassigned".
            problems.push_back(fmt::format("{}: {} cannot be read ({})", where, key,
                                           error ? error->message : "no value"));
            // This GError has no owner, so it is freed here by hand.
            if (error) g_error_free(error);
            continue;
        }
        const std::string target = value.get();
        // Keys in any letter case land under the table's spelling, so "com3" and "COM3" share one
        // slot, and the key read later wins.
        const auto name = PortItemName(key);
        if (!name) {
            problems.push_back(
                fmt::format("{}: \"{}\" is not a port; the ports are {}", where, key, NameList()));
            continue;
        }
        // An empty target is not checked. It is stored as it is and means the item's own device.
        if (!target.empty()) {
            if (auto problem = TargetProblem(target); !problem.empty()) {
                problems.push_back(fmt::format("{}: {} = {} {}", where, *name, target, problem));
                continue;
            }
        }
        into[*name] = target;
    }
}

// The file's text as GKeyFile reads it; `missing` when there is no file.
KeyFilePtr LoadFile(const fs::path& path, bool& missing, std::string& error) {
    KeyFilePtr file(g_key_file_new());
    GError* raw = nullptr;
    missing = false;
    // Comments are kept so that Save can write them back along with the user's edits.
    if (g_key_file_load_from_file(file.get(), path.c_str(), GKeyFileFlags(G_KEY_FILE_KEEP_COMMENTS),
                                  &raw))
        return file;
    ErrorPtr err(raw);
    if (err->domain == G_FILE_ERROR && err->code == G_FILE_ERROR_NOENT) {
        missing = true;
        // A missing file is treated as an empty one, so its store starts blank and Save can create
        // it.
        return KeyFilePtr(g_key_file_new());
    }
    error = err->message;
    return nullptr;
}

std::string EnvOr(const char* name, const std::string& fallback) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? std::string(value) : fallback;
}

}  // namespace

struct PortAssignments::KeyFile {
    KeyFilePtr file;
};

std::optional<std::string> PortItemName(std::string_view name) {
    const auto upper = AsciiUpper(name);
    for (const auto& e : PortTable)
        if (upper == PortItemNameOf(e)) return std::string(PortItemNameOf(e));
    return std::nullopt;
}

PortAssignment ParseAssignment(std::string_view text) {
    // Splits at the first '=', so the target may contain more: "COM3=file:/a=b" gives COM3 and
    // "file:/a=b".
    const auto equals = text.find('=');
    if (equals == std::string_view::npos)
        throw AssignmentError(fmt::format(
            "\"{}\" is not an assignment: write NAME=TARGET, as in COM3=/dev/ttyUSB0", text));
    const auto nameText = text.substr(0, equals);
    const auto target = text.substr(equals + 1);
    const auto name = PortItemName(nameText);
    if (!name)
        throw AssignmentError(
            fmt::format("\"{}\" is not a port; the ports are {}", nameText, NameList()));
    // Unlike a file entry, an empty target is refused here; returning an item to its device is
    // done through Unassign.
    if (target.empty())
        throw AssignmentError(
            fmt::format("{}= names no target: give one, or use --unassign {} for its own device",
                        *name, *name));
    // A target that is itself an item name is refused, so one lookup never leads on to another
    // item.
    if (PortItemName(target))
        throw AssignmentError(
            fmt::format("{}={}: a port cannot stand for another port; give a device path or URI",
                        *name, target));
    if (auto problem = TargetProblem(target); !problem.empty())
        throw AssignmentError(fmt::format("{}: \"{}\" {}", *name, target, problem));
    return {*name, std::string(target)};
}

std::map<std::string, std::string> ReadAssignments(std::string_view iniText,
                                                   std::vector<std::string>& problems) {
    std::map<std::string, std::string> assignments;
    KeyFilePtr file(g_key_file_new());
    GError* raw = nullptr;
    // Text that is not INI gives a single problem and an empty map.
    if (!g_key_file_load_from_data(file.get(), iniText.data(), iniText.size(), G_KEY_FILE_NONE,
                                   &raw)) {
        ErrorPtr err(raw);
        problems.push_back(fmt::format("not an INI file: {}", err->message));
        return assignments;
    }
    Collect(file.get(), "ports.conf", assignments, problems);
    return assignments;
}

AssignmentFiles DefaultAssignmentFiles() {
    AssignmentFiles files;
    // If HOME is unset or empty it falls back to "/", so the user file becomes
    // /.config/tavelin/ports.conf unless XDG_CONFIG_HOME is set.
    const fs::path home = EnvOr("HOME", "/");
    files.user =
        fs::path(EnvOr("XDG_CONFIG_HOME", (home / ".config").string())) / "tavelin" / "ports.conf";
    // XDG_CONFIG_DIRS lists the most important first.
    const std::string dirs = EnvOr("XDG_CONFIG_DIRS", "/etc/xdg");
    std::vector<fs::path> ordered;
    // Splits on ':' and skips empty parts: "/a::/b" gives /a then /b. The order is reversed below,
    // so /a, the most important, is read last and wins.
    for (std::size_t start = 0; start <= dirs.size();) {
        auto end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        if (end > start)
            ordered.push_back(fs::path(dirs.substr(start, end - start)) / "tavelin" / "ports.conf");
        start = end + 1;
    }
    files.system.assign(ordered.rbegin(), ordered.rend());
    return files;
}

PortAssignments::PortAssignments() : user_(std::make_unique<KeyFile>()) {
    // A fresh empty key file lets Assign, Unassign and Save work on a store that was never loaded;
    // Save still throws while the user path is empty.
    user_->file.reset(g_key_file_new());
}
PortAssignments::~PortAssignments() = default;
// Defaulted here, where KeyFile is complete, because unique_ptr needs the full type to delete it.
PortAssignments::PortAssignments(PortAssignments&&) noexcept = default;
PortAssignments& PortAssignments::operator=(PortAssignments&&) noexcept = default;

PortAssignments PortAssignments::Load(const AssignmentFiles& files) {
    PortAssignments store;
    store.files_ = files;
    for (const auto& path : files.system) {
        bool missing = false;
        std::string error;
        auto file = LoadFile(path, missing, error);
        if (!file) {
            // An unreadable system file is recorded and skipped; only an unreadable user file,
            // read last, stops the load.
            store.problems_.push_back(fmt::format("{}: {}", path.string(), error));
            continue;
        }
        Collect(file.get(), path.string(), store.merged_, store.problems_);
    }
    bool missing = false;
    std::string error;
    auto user = LoadFile(files.user, missing, error);
    if (!user)
        throw AssignmentError(
            fmt::format("{} cannot be read: {}; mend or remove it, then try again",
                        files.user.string(), error));
    Collect(user.get(), files.user.string(), store.merged_, store.problems_);
    // The user's whole key file is kept, comments included, so that Save writes it back rather
    // than rebuilding it from the merged map.
    store.user_->file = std::move(user);
    return store;
}

std::optional<std::string> PortAssignments::TargetOf(std::string_view name) const {
    const auto item = PortItemName(name);
    if (!item) return std::nullopt;
    const auto found = merged_.find(*item);
    // An empty target means the item keeps its device, just as when there is no entry.
    if (found == merged_.end() || found->second.empty()) return std::nullopt;
    return found->second;
}

std::string PortAssignments::Resolve(std::string_view portText) const {
    if (auto target = TargetOf(portText)) return *target;
    return std::string(portText);
}

void PortAssignments::Assign(const PortAssignment& assignment) {
    // Nothing is checked here; the name is used as given, both for the map and for the key.
    merged_[assignment.name] = assignment.target;
    g_key_file_set_string(user_->file.get(), kGroup, assignment.name.c_str(),
                          assignment.target.c_str());
}

void PortAssignments::Unassign(std::string_view name) {
    const auto item = PortItemName(name);
    if (!item)
        throw AssignmentError(
            fmt::format("\"{}\" is not a port; the ports are {}", name, NameList()));
    // Keys in another spelling ("com3") name the same item.
    gsize count = 0;
    std::unique_ptr<gchar*, decltype(&g_strfreev)> keys(
        g_key_file_get_keys(user_->file.get(), kGroup, &count, nullptr), g_strfreev);
    for (gsize i = 0; keys && i < count; ++i)
        if (PortItemName(keys.get()[i]) == item)
            g_key_file_remove_key(user_->file.get(), kGroup, keys.get()[i], nullptr);
    // A system-wide assignment stays unless the user's file says otherwise.
    std::map<std::string, std::string> system;
    // The system files are read again, with their problems discarded, to learn whether a
    // system-wide target would show through.
    std::vector<std::string> ignored;
    for (const auto& path : files_.system) {
        bool missing = false;
        std::string error;
        if (auto file = LoadFile(path, missing, error))
            Collect(file.get(), path.string(), system, ignored);
    }
    if (auto s = system.find(*item); s != system.end() && !s->second.empty())
        g_key_file_set_string(user_->file.get(), kGroup, item->c_str(), "");
    // The change reaches the file only when Save is called.
    merged_[*item] = "";
}

void PortAssignments::Save() const {
    if (files_.user.empty()) throw AssignmentError("there is no file to keep port assignments in");
    const auto dir = files_.user.parent_path();
    if (g_mkdir_with_parents(dir.c_str(), 0700) != 0)
        throw AssignmentError(fmt::format("cannot create {}: {}", dir.string(),
                                          std::generic_category().message(errno)));
    GError* raw = nullptr;
    if (!g_key_file_save_to_file(user_->file.get(), files_.user.c_str(), &raw)) {
        ErrorPtr err(raw);
        throw AssignmentError(
            fmt::format("cannot write {}: {}", files_.user.string(), err->message));
    }
}

}  // namespace tavelin
