#pragma once
// Which target each of the seven port items (LPT1, COM1-COM4, LPT2, USB) stands for, kept per
// user in $XDG_CONFIG_HOME/tavelin/ports.conf over a system-wide /etc/xdg/tavelin/ports.conf.
// Both programs read it, so "COM3" means the same printer in the window and on the command line.
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tavelin {

// An assignment that cannot be made, or a store that cannot be read or written.
class AssignmentError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct PortAssignment {
    std::string name;    // "COM3": the item's name as the port table writes it
    std::string target;  // what the port layer opens for it
};

// The item a name stands for, in the table's spelling ("com3" -> "COM3", "usb" -> "USB").
std::optional<std::string> PortItemName(std::string_view name);

// "NAME=TARGET" with a port item's name and a target the port layer accepts; throws
// AssignmentError saying what is wrong.
PortAssignment ParseAssignment(std::string_view text);

// The assignments an INI text holds (group [ports]); what it holds that is not one goes to
// `problems` as a sentence each. An empty target means "the item's own device".
std::map<std::string, std::string> ReadAssignments(std::string_view iniText,
                                                   std::vector<std::string>& problems);

// Where the store lives, from the XDG variables: the user's file, and the system files from
// the least to the most important.
struct AssignmentFiles {
    std::filesystem::path user;
    std::vector<std::filesystem::path> system;
};
AssignmentFiles DefaultAssignmentFiles();

class PortAssignments {
  public:
    // Reads the system files, then the user's; a file that is not there holds nothing. Throws
    // AssignmentError for a user file that exists but cannot be read as INI.
    static PortAssignments Load(const AssignmentFiles& files = DefaultAssignmentFiles());
    // Nothing assigned: every item keeps its device.
    PortAssignments();
    ~PortAssignments();
    PortAssignments(PortAssignments&&) noexcept;
    PortAssignments& operator=(PortAssignments&&) noexcept;

    // The target assigned to an item, nullopt when it keeps its own device.
    std::optional<std::string> TargetOf(std::string_view name) const;
    // What a --port text opens: an assigned item's target, anything else unchanged.
    std::string Resolve(std::string_view portText) const;

    void Assign(const PortAssignment& assignment);
    // Back to the item's own device, also over a system-wide assignment.
    void Unassign(std::string_view name);
    // Writes the user's file atomically (a new file renamed over the old one), keeping its
    // comments. Throws AssignmentError.
    void Save() const;

    const std::filesystem::path& UserFile() const { return files_.user; }
    // Entries of the files that were passed over, as sentences.
    const std::vector<std::string>& Problems() const { return problems_; }

  private:
    struct KeyFile;
    AssignmentFiles files_;
    std::map<std::string, std::string> merged_;  // empty target: the item's device
    std::unique_ptr<KeyFile> user_;              // the user's file as read, edited in place
    std::vector<std::string> problems_;
};

}  // namespace tavelin
