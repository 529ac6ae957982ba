// DOS name rules over the Linux file system.
#include "platform/ascii.h"
#include "platform/dos/dos.h"
#include "platform/dos/dos_names.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace dos::detail {

namespace {

using platform::ascii_upper;
using platform::same_ignoring_case;

bool is_separator(char c) {
    return c == '\\' || c == '/';
}

std::string_view trim_trailing_blanks(std::string_view s) {
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    return s;
}

std::vector<std::string> components(std::string_view name) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t i = 0; i <= name.size(); ++i) {
        if (i < name.size() && !is_separator(name[i])) continue;
        std::string_view part = trim_trailing_blanks(name.substr(start, i - start));
        if (!part.empty()) parts.emplace_back(part);
        start = i + 1;
    }
    return parts;
}

// The entry of dir that name refers to: the exact spelling when it exists, else the
// first case-insensitive match in byte order; empty when there is none.
std::string find_entry(const std::string& dir, const std::string& name) {
    struct stat st;
    if (::fstatat(AT_FDCWD, (dir + "/" + name).c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return name;
    std::unique_ptr<DIR, int (*)(DIR*)> listing(::opendir(dir.c_str()), ::closedir);
    if (!listing) return {};
    std::string best;
    while (const dirent* entry = ::readdir(listing.get())) {
        std::string_view candidate = entry->d_name;
        if (same_ignoring_case(candidate, name) && (best.empty() || candidate < best))
            best = candidate;
    }
    return best;
}

std::string upper_case(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), ascii_upper);
    return s;
}

std::string root_folder; // empty: the working folder

} // namespace

std::string root_directory() {
    return root_folder.empty() ? "." : root_folder;
}

Resolved resolve_name(std::string_view name) {
    name = trim_trailing_blanks(name);
    bool absolute = !name.empty() && is_separator(name.front());
    std::vector<std::string> parts = components(name);
    if (parts.empty() && !absolute) return {};
    Resolved result{absolute ? "/" : root_folder, true};
    for (size_t i = 0; i < parts.size(); ++i) {
        bool last = i + 1 == parts.size();
        std::string dir = result.path.empty() ? "." : result.path;
        std::string found = result.parent_found ? find_entry(dir, parts[i]) : std::string();
        if (found.empty()) {
            found = last ? upper_case(parts[i]) : parts[i];
            if (!last) result.parent_found = false;
        }
        if (!result.path.empty() && result.path.back() != '/') result.path += '/';
        result.path += found;
    }
    return result;
}

namespace {

// One part (name or extension) of an 8.3 name in its blank-padded form; a pattern's
// "*" fills the rest of the part with "?", and anything after it is ignored.
std::string padded_part(std::string_view part, size_t width) {
    std::string out;
    for (char c : part) {
        if (out.size() == width) break;
        if (c == '*') {
            out.resize(width, '?');
            break;
        }
        out += ascii_upper(c);
    }
    out.resize(width, ' ');
    return out;
}

bool part_matches(std::string_view pattern, std::string_view name, size_t width) {
    std::string p = padded_part(pattern, width), n = padded_part(name, width);
    for (size_t i = 0; i < width; ++i)
        if (p[i] != '?' && p[i] != n[i]) return false;
    return true;
}

struct Split {
    std::string_view base, ext;
    bool has_second_dot = false;
};

Split split_name(std::string_view name) {
    size_t dot = name.find('.');
    if (dot == std::string_view::npos) return {name, {}, false};
    std::string_view ext = name.substr(dot + 1);
    return {name.substr(0, dot), ext, ext.find('.') != std::string_view::npos};
}

bool allowed_character(char c) {
    if ((unsigned char)c >= 128) return true;
    if ((unsigned char)c <= ' ') return false;
    return std::strchr("\"*+,./:;<=>?[\\]|\x7f", c) == nullptr;
}

// True when a stored name could exist on DOS: 1-8 name characters, an optional
// extension of 1-3, one dot at most, only characters DOS allows.
bool fits_8_3(std::string_view name) {
    Split n = split_name(name);
    bool dotted = name.find('.') != std::string_view::npos;
    if (n.has_second_dot || n.base.empty() || n.base.size() > 8) return false;
    if (dotted && (n.ext.empty() || n.ext.size() > 3)) return false;
    return std::all_of(n.base.begin(), n.base.end(), allowed_character) &&
           std::all_of(n.ext.begin(), n.ext.end(), allowed_character);
}

} // namespace

bool wildcard_match(std::string_view pattern, std::string_view name) {
    pattern = trim_trailing_blanks(pattern);
    if (!fits_8_3(name)) return false;
    if (pattern == "*") return true; // "*" alone also takes names with an extension
    Split p = split_name(pattern), n = split_name(name);
    if (p.has_second_dot) return false;
    return part_matches(p.base, n.base, 8) && part_matches(p.ext, n.ext, 3);
}

} // namespace dos::detail

namespace dos {

void set_root(const std::string& folder) {
    detail::root_folder = folder;
}

const std::string& root() {
    return detail::root_folder;
}

std::string resolve(const char* name) {
    return detail::resolve_name(name ? name : "").path;
}

} // namespace dos
