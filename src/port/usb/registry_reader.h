#pragma once
// Read-only access to a hierarchical registry of keys and named values, the way the USB printer
// walk uses it. A path beginning with a backslash is taken from the root.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tavelin {

// A value of the wrong type; the walk lets it escape to the command.
class RegistryError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class RegistryReader {
  public:
    virtual ~RegistryReader() = default;
    // Opens an existing key for reading (never creates it) and makes it the current key.
    virtual bool OpenKey(std::string_view path, bool canCreate) = 0;
    // The current key's subkeys, in the registry's order; its value names.
    virtual void GetKeyNames(std::vector<std::string>& list) = 0;
    virtual void GetValueNames(std::vector<std::string>& list) = 0;
    // Throws RegistryError unless the value is a 32-bit integer.
    virtual std::int32_t ReadInteger(std::string_view name) = 0;
    // A missing value reads as the empty text; throws RegistryError for a value that is not text.
    virtual std::string ReadString(std::string_view name) = 0;
};

// Whether `list` holds `name`, letters compared without regard to case.
bool ContainsName(const std::vector<std::string>& list, std::string_view name);

}  // namespace tavelin
