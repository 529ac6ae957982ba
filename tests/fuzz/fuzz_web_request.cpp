// Arbitrary bytes as a request path (as the HTTP library hands it over, decoded) and as
// --serve's address: a route that reaches a file names it by a bare name only (no '/', no
// leading '.', no byte outside the name set), and an address read is a port in range.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "apps/qv8-monitor/web_request.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const web::Route r = web::route(text);
    const bool file = r.kind == web::Route::Kind::page_file || r.kind == web::Route::Kind::picture;
    if (file != !r.name.empty()) std::abort();
    if (file) {
        if (!web::bare_name(r.name) || r.name.find('/') != std::string::npos ||
            r.name.front() == '.' || r.name.find("..") == 0)
            std::abort();
        for (const char c : r.name)
            if (c == '\0' || c == '\\' || c == '%') std::abort();
        if (r.kind == web::Route::Kind::picture && !r.name.ends_with(".png")) std::abort();
    }
    std::string host;
    int port = -1;
    if (web::parse_address(text, host, port)) {
        if (port < 0 || port > 65535 || host.empty()) std::abort();
        if (host.find_first_of("/ \r\n") != std::string::npos) std::abort();
    }
    return 0;
}
