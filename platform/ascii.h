// Case-insensitive comparison of ASCII names (DOS names, driver names, key names),
// the same whatever the C locale says.
#pragma once
#include <algorithm>
#include <string_view>

namespace platform {

constexpr char ascii_upper(char c) {
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

constexpr bool same_ignoring_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return ascii_upper(x) == ascii_upper(y);
           });
}

constexpr bool starts_ignoring_case(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && same_ignoring_case(s.substr(0, prefix.size()), prefix);
}

} // namespace platform
