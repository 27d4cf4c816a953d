#pragma once
// The fonts a virtual printer holds, by font ID: in memory, and with a state folder also there
// as the stream received (font-N.bin) and a sheet of its glyphs (font-N.png). A clear empties
// it. Safe to use from several connections at once.
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "virtual_printer/printer_input.h"

namespace tavelin {

struct StoredFont {
    const CharsetProfile* profile = nullptr;
    int cellSize = 0;
    std::vector<std::uint8_t> stream;
};

class FontStore {
  public:
    // Creates the folder when it is not there. Throws std::filesystem::filesystem_error when
    // it cannot.
    explicit FontStore(std::optional<std::filesystem::path> folder = std::nullopt);

    // Keeps a download that checked out under its font ID, in place of what that ID held.
    // Throws std::runtime_error naming the file when the state folder cannot take it (the font
    // is kept in memory all the same).
    void Keep(const PrinterJob& download);
    // Forgets every font and removes their files from the state folder.
    void Clear();

    std::map<int, StoredFont> Fonts() const;
    std::filesystem::path StreamPath(int fontId) const;
    std::filesystem::path SheetPath(int fontId) const;

  private:
    std::optional<std::filesystem::path> folder_;
    mutable std::mutex mutex_;
    std::map<int, StoredFont> fonts_;
};

}  // namespace tavelin
