#pragma once
// Finds a row of a table the command line prints.
#include <sstream>
#include <string>

namespace tavelin::testing {

// The line of `table` that starts with `first` and a space; empty when there is none.
inline std::string RowStartingWith(const std::string& table, const std::string& first) {
    std::istringstream rows(table);
    for (std::string line; std::getline(rows, line);)
        if (line.starts_with(first + " ")) return line;
    return {};
}

}  // namespace tavelin::testing
