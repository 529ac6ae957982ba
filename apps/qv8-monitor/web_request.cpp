// Our own reading of request paths and of --serve's address: small and strict, so that
// what may be served is decided in one place (fuzzed in tests/fuzz/fuzz_web_request.cpp).
#include "apps/qv8-monitor/web_request.h"

#include <algorithm>
#include <charconv>

namespace web {

namespace {

// Names longer than this are refused, whatever their characters.
constexpr size_t longest_name = 128;

bool name_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '-' || c == '_';
}

bool ends_with(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

} // namespace

// Because '/' is never a name character, a bare name cannot reach into a sub-folder. Only the
// first character is checked for '.', so dots later in the name, as in "a..png", are accepted.
bool bare_name(std::string_view name) {
    return !name.empty() && name.size() <= longest_name && name[0] != '.' &&
           std::all_of(name.begin(), name.end(), name_char);
}

// Exact paths are matched first; only then is one of the two prefixes tried. For example
// "/web/../x" gives the name "../x", whose '/' fails bare_name, so it routes to none.
Route route(std::string_view path) {
    using Kind = Route::Kind;
    if (path == "/") return {Kind::page_file, "index.html"};
    if (path == "/events") return {Kind::events, {}};
    if (path == "/pictures") return {Kind::picture_list, {}};
    constexpr std::string_view pictures = "/pictures/", page = "/web/";
    if (path.starts_with(pictures)) {
        const std::string_view name = path.substr(pictures.size());
        // The suffix test is case-sensitive, so "/pictures/a.PNG" routes to none. An empty name
        // after the prefix fails bare_name.
        if (bare_name(name) && ends_with(name, ".png")) return {Kind::picture, std::string(name)};
    } else if (path.starts_with(page)) {
        const std::string_view name = path.substr(page.size());
        if (bare_name(name)) return {Kind::page_file, std::string(name)};
    }
    // A default Route: Kind::none with an empty name.
    return {};
}

bool parse_address(std::string_view text, std::string& host, int& port) {
    std::string_view port_text = text;
    host = "127.0.0.1";
    // The last colon splits host from port, so "[::1]:8080" gives "[::1]" and "8080". Text without
    // a colon is all port, and the default host stays.
    if (const size_t colon = text.rfind(':'); colon != std::string_view::npos) {
        std::string_view h = text.substr(0, colon);
        port_text = text.substr(colon + 1);
        if (h.size() >= 2 && h.front() == '[' && h.back() == ']') h = h.substr(1, h.size() - 2);
        const bool fits =
            std::all_of(h.begin(), h.end(), [](char c) { return name_char(c) || c == ':'; });
        if (h.empty() || h.size() > 253 || !fits) return false;
        // host is assigned before the port is checked, so a false return can still leave it
        // changed.
        host = h;
    }
    // The length cap rejects long digit runs early. A sign like "-1" parses, then fails port >= 0.
    if (port_text.empty() || port_text.size() > 5) return false;
    const auto [end, ec] =
        std::from_chars(port_text.data(), port_text.data() + port_text.size(), port);
    // The end check rejects trailing text, as in "80x".
    return ec == std::errc() && end == port_text.data() + port_text.size() && port >= 0 &&
           port <= 65535;
}

} // namespace web
