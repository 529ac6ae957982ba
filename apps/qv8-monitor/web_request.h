// What a request to the monitor's web page may reach, decided from its path alone (already
// percent-decoded by the HTTP library): the page's own files, the pictures of the output
// folder by their bare names, the picture list and the event stream. Nothing else.
#pragma once
#include <string>
#include <string_view>

namespace web {

struct Route {
    enum class Kind { none, page_file, picture, picture_list, events };
    Kind kind = Kind::none;
    std::string name; // page_file and picture: a bare file name
};

// A bare name that can only mean a file in the folder itself: letters, digits, '.', '-'
// and '_', not starting with '.' (so no "..", no hidden files), at most 128 characters.
bool bare_name(std::string_view name);

Route route(std::string_view path);

// The [ADDR:]PORT of --serve: ADDR a host name, an IPv4 address or a bracketed IPv6
// address ("[::1]"), 127.0.0.1 when left out; PORT 0..65535 (0: any free port).
bool parse_address(std::string_view text, std::string& host, int& port);

} // namespace web
