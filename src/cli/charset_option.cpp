#include "charset_option.h"

#include <stdexcept>

namespace tavelin::cli {

const std::vector<std::string>& CharsetOptionNames() {
    static const std::vector<std::string> names = {"big5", "gb", "japanese", "korean"};
    return names;
}

const CharsetProfile& ProfileForOption(std::string_view name) {
    const auto& names = CharsetOptionNames();
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) return ProfileByIndex(static_cast<int>(i));
    throw std::out_of_range("no character set named " + std::string(name));
}

}  // namespace tavelin::cli
