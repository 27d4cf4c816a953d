#pragma once
// Points the port assignments at a folder of the test's own for its lifetime, so no test reads
// or writes the user's settings.
#include <cstdlib>
#include <optional>
#include <string>

#include "temp_dir.h"

namespace tavelin::testing {

class ConfigHome {
  public:
    ConfigHome() {
        Keep("XDG_CONFIG_HOME", home_);
        Keep("XDG_CONFIG_DIRS", dirs_);
        ::setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
        ::setenv("XDG_CONFIG_DIRS", (dir_ / "system").c_str(), 1);
    }
    ~ConfigHome() {
        Restore("XDG_CONFIG_HOME", home_);
        Restore("XDG_CONFIG_DIRS", dirs_);
    }
    ConfigHome(const ConfigHome&) = delete;
    ConfigHome& operator=(const ConfigHome&) = delete;

    std::filesystem::path PortsFile() const { return dir_ / "config" / "tavelin" / "ports.conf"; }
    const TempDir& Dir() const { return dir_; }

  private:
    static void Keep(const char* name, std::optional<std::string>& into) {
        if (const char* v = std::getenv(name)) into = v;
    }
    static void Restore(const char* name, const std::optional<std::string>& value) {
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    TempDir dir_;
    std::optional<std::string> home_, dirs_;
};

}  // namespace tavelin::testing
