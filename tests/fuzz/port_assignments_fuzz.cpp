// Port assignments as a user types them (NAME=TARGET) and as ports.conf holds them (INI text).
// Whatever comes in, an assignment that is accepted names one of the seven items and a target the
// port layer takes, and one that is refused says why.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "port/port_assignments.h"
#include "port/target_schemes.h"

namespace {

bool IsItemName(const std::string& name) {
    const auto item = tavelin::PortItemName(name);
    return item && *item == name;
}

void Check(bool holds) {
    if (!holds) __builtin_trap();
}

void ParseOne(std::string_view text) {
    try {
        const auto a = tavelin::ParseAssignment(text);
        Check(IsItemName(a.name));
        Check(!a.target.empty() && a.target == text.substr(text.find('=') + 1));
        Check(!tavelin::PortItemName(a.target));
        Check(tavelin::TargetProblem(a.target).empty());
    } catch (const tavelin::AssignmentError& e) {
        Check(*e.what() != '\0');
    }
}

void ReadFile(std::string_view text) {
    std::vector<std::string> problems;
    for (const auto& [name, target] : tavelin::ReadAssignments(text, problems)) {
        Check(IsItemName(name));
        Check(target.empty() || tavelin::TargetProblem(target).empty());
    }
    for (const auto& problem : problems) Check(!problem.empty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    ParseOne(text);
    ReadFile(text);
    return 0;
}
