#pragma once
// A registry held in memory: the sysfs reader fills one, and tests build every odd case.
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "port/usb/registry_reader.h"

namespace tavelin {

class RegistrySnapshot {
  public:
    struct Binary {};  // a value that is neither integer nor text
    using Value = std::variant<std::int32_t, std::string, Binary>;

    // Creates the key and its parents; subkeys are listed in the order they were added.
    void AddKey(std::string_view path);
    void SetInteger(std::string_view path, std::string_view name, std::int32_t value);
    void SetString(std::string_view path, std::string_view name, std::string_view value);
    void SetBinary(std::string_view path, std::string_view name);
    // The key exists but cannot be opened for reading.
    void DenyKey(std::string_view path);

    struct Key {
        std::vector<std::string> subkeys;
        std::vector<std::pair<std::string, Value>> values;
        bool readable = true;
    };
    // nullptr when the key does not exist. Paths are relative to the root, without a leading
    // backslash; letters compare without regard to case.
    const Key* Find(std::string_view path) const;

  private:
    Key& Make(std::string_view path);
    void Set(std::string_view path, std::string_view name, Value value);
    std::map<std::string, Key> keys_{{"", Key{}}};  // by lower-cased path
};

class SnapshotRegistryReader : public RegistryReader {
  public:
    explicit SnapshotRegistryReader(RegistrySnapshot snapshot) : snapshot_(std::move(snapshot)) {}
    bool OpenKey(std::string_view path, bool canCreate) override;
    void GetKeyNames(std::vector<std::string>& list) override;
    void GetValueNames(std::vector<std::string>& list) override;
    std::int32_t ReadInteger(std::string_view name) override;
    std::string ReadString(std::string_view name) override;

  private:
    const RegistrySnapshot::Value* FindValue(std::string_view name) const;
    RegistrySnapshot snapshot_;
    std::string current_;  // path of the current key
};

}  // namespace tavelin
