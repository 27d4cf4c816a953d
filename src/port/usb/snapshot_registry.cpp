/*
 * Keeps registry keys and typed values in memory and reads them back through the RegistryReader
 * interface. Keys are stored in one map under their lower-cased path, with the outer backslashes
 * removed. Creating a key first creates its missing parents and appends its name, in the case
 * given, to its parent's subkeys, so subkeys come back in the order they were added. The reader
 * holds a current key path that OpenKey sets and the other calls read.
 */
#include "port/usb/snapshot_registry.h"

#include "port/ascii_case.h"

#include <algorithm>
#include <cctype>

namespace tavelin {

namespace {

// Drops the leading and trailing backslashes of a root-relative path.
std::string_view Trim(std::string_view path) {
    while (!path.empty() && path.front() == '\\') path.remove_prefix(1);
    while (!path.empty() && path.back() == '\\') path.remove_suffix(1);
    return path;
}

}  // namespace

RegistrySnapshot::Key& RegistrySnapshot::Make(std::string_view path) {
    path = Trim(path);
    auto found = keys_.find(AsciiLower(path));
    // An existing key returns before anything is appended, so adding a key twice lists it only
    // once under its parent.
    if (found != keys_.end()) return found->second;
    const auto cut = path.rfind('\\');
    const std::string_view parent = cut == std::string_view::npos ? "" : path.substr(0, cut);
    const std::string_view leaf = cut == std::string_view::npos ? path : path.substr(cut + 1);
    Make(parent).subkeys.emplace_back(leaf);
    // The key is inserted only after its parent chain exists, so "A\B\C" creates A, then A\B, then
    // A\B\C, each listed under its parent.
    return keys_[AsciiLower(path)];
}

void RegistrySnapshot::AddKey(std::string_view path) {
    Make(path);
}

void RegistrySnapshot::Set(std::string_view path, std::string_view name, Value value) {
    auto& values = Make(path).values;
    const auto lname = AsciiLower(name);
    // A name that already exists in another case gets the new value but keeps its first spelling
    // and position.
    for (auto& [n, v] : values)
        if (AsciiLower(n) == lname) {
            v = std::move(value);
            return;
        }
    values.emplace_back(std::string(name), std::move(value));
}

void RegistrySnapshot::SetInteger(std::string_view path, std::string_view name,
                                  std::int32_t value) {
    Set(path, name, value);
}

void RegistrySnapshot::SetString(std::string_view path, std::string_view name,
                                 std::string_view value) {
    Set(path, name, std::string(value));
}

void RegistrySnapshot::SetBinary(std::string_view path, std::string_view name) {
    Set(path, name, Binary{});
}

// A denied key stays in the map and in its parent's subkey list, but OpenKey refuses it.
void RegistrySnapshot::DenyKey(std::string_view path) {
    Make(path).readable = false;
}

const RegistrySnapshot::Key* RegistrySnapshot::Find(std::string_view path) const {
    auto found = keys_.find(AsciiLower(Trim(path)));
    return found == keys_.end() ? nullptr : &found->second;
}

bool SnapshotRegistryReader::OpenKey(std::string_view path, bool /*canCreate*/) {
    // A relative path is joined to the current key; when the current key is the root, Trim removes
    // the leading backslash this join adds.
    std::string full =
        path.starts_with('\\') ? std::string(path) : current_ + "\\" + std::string(path);
    const auto* key = snapshot_.Find(full);
    if (key == nullptr || !key->readable) return false;
    // A failed open leaves the current key as it was.
    current_ = std::string(Trim(full));
    return true;
}

void SnapshotRegistryReader::GetKeyNames(std::vector<std::string>& list) {
    list.clear();
    if (const auto* key = snapshot_.Find(current_)) list = key->subkeys;
}

void SnapshotRegistryReader::GetValueNames(std::vector<std::string>& list) {
    list.clear();
    if (const auto* key = snapshot_.Find(current_))
        for (const auto& v : key->values) list.push_back(v.first);
}

const RegistrySnapshot::Value* SnapshotRegistryReader::FindValue(std::string_view name) const {
    const auto* key = snapshot_.Find(current_);
    if (key == nullptr) return nullptr;
    const auto lname = AsciiLower(name);
    for (const auto& [n, v] : key->values)
        if (AsciiLower(n) == lname) return &v;
    return nullptr;
}

std::int32_t SnapshotRegistryReader::ReadInteger(std::string_view name) {
    const auto* v = FindValue(name);
    if (v == nullptr || !std::holds_alternative<std::int32_t>(*v))
        throw RegistryError("Invalid data type for '" + std::string(name) + "'");
    return std::get<std::int32_t>(*v);
}

std::string SnapshotRegistryReader::ReadString(std::string_view name) {
    const auto* v = FindValue(name);
    // Only a missing value reads as empty; an integer or binary value of that name throws.
    if (v == nullptr) return {};
    if (!std::holds_alternative<std::string>(*v))
        throw RegistryError("Invalid data type for '" + std::string(name) + "'");
    return std::get<std::string>(*v);
}

}  // namespace tavelin
