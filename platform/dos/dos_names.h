// DOS name rules shared by the file, search and error parts of the DOS layer.
#pragma once
#include "platform/ascii.h"
#include <string>
#include <string_view>

namespace dos::detail {

// A DOS name turned into a Linux path. parent_found is false when a directory on the
// way does not exist, which DOS reports as "path not found" rather than "file not found".
struct Resolved {
    std::string path;
    bool parent_found = true;
};
Resolved resolve_name(std::string_view name);

// The DOS wildcard match of one 8.3 name, name and extension parts compared separately.
bool wildcard_match(std::string_view pattern, std::string_view name);
// True when a stored name could exist on DOS: 1-8 name characters, an optional
// extension of 1-3, one dot at most, only characters DOS allows.
bool fits_8_3(std::string_view name);

using platform::ascii_upper;
using platform::same_ignoring_case;
bool less_ignoring_case(std::string_view a, std::string_view b);

// Records the DOS extended error for a failure: set_error with a DOS code,
// set_errno_error with a Linux errno (and whether the directory part existed).
void set_error(int dos_code);
void set_errno_error(int err, bool parent_found = true);

} // namespace dos::detail
