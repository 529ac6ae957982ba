// Build-time generator: writes one driver file per driver description.
//   gen_drivers OUTDIR NAME:WxHxC,WxHxC,... ...
// e.g. "GEN480:320x200x256,640x480x256" writes OUTDIR/GEN480.BGI with modes 0 and 1.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/graphics/driver_file.h"

namespace {

// Reads "WxHxC": "640x480x256" gives width 640, height 480, colors 256. It fails on other
// separators, trailing text (even a space, since peek must reach EOF), or a mode plausible_mode
// rejects.
bool parse_mode(const std::string& text, bgi::DriverMode& mode) {
    char x1 = 0, x2 = 0;
    std::istringstream in(text);
    in >> mode.width >> x1 >> mode.height >> x2 >> mode.colors;
    return in && in.peek() == EOF && x1 == 'x' && x2 == 'x' && bgi::plausible_mode(mode);
}

// The name before the colon must be 1 to 8 characters. Each comma-separated item must parse, so
// "A:320x200x256,,640x480x256" fails on its empty item.
bool write_driver(const std::string& dir, const std::string& entry) {
    const auto colon = entry.find(':');
    if (colon == std::string::npos || colon == 0 || colon > 8) return false;
    std::vector<bgi::DriverMode> modes;
    std::istringstream list(entry.substr(colon + 1));
    for (std::string item; std::getline(list, item, ',');) {
        bgi::DriverMode mode;
        if (!parse_mode(item, mode)) return false;
        modes.push_back(mode);
    }
    // An entry with no modes, or more than driver_file_max_modes, writes nothing.
    if (modes.empty() || modes.size() > bgi::driver_file_max_modes) return false;
    const auto bytes = bgi::encode_driver_file(modes);
    // The name is used as given, so the file is OUTDIR/NAME.BGI.
    std::ofstream out(dir + "/" + entry.substr(0, colon) + ".BGI", std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // The flush result also covers a file that could not be opened.
    return static_cast<bool>(out.flush());
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: gen_drivers OUTDIR NAME:WxHxC,... ...\n");
        return 2;
    }
    // Stops at the first bad entry; drivers written before it stay on disk.
    for (int k = 2; k < argc; ++k)
        if (!write_driver(argv[1], argv[k])) {
            std::fprintf(stderr, "gen_drivers: cannot write driver \"%s\"\n", argv[k]);
            return 1;
        }
    return 0;
}
