/*
 * Changes letter case one byte at a time through std::toupper and std::tolower, and compares or
 * matches prefixes by folding both sides to lower case.
 */
#include "port/ascii_case.h"

#include <algorithm>
#include <cctype>

namespace tavelin {

namespace {

char Up(char c) {
    // Passed as unsigned char because a negative char value is undefined for toupper.
    return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}
char Down(char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

}  // namespace

std::string AsciiUpper(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), Up);
    return out;
}

std::string AsciiLower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), Down);
    return out;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    // The four-iterator form returns false when the lengths differ, without reading past either
    // view.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return Down(x) == Down(y); });
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    // The length check first makes a prefix longer than the text false.
    return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

}  // namespace tavelin
