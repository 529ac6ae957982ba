// Arbitrary bytes as a PCX file loaded into the picture window: no crash, no sanitizer
// report, and a picture that passes the size check draws nothing outside the window.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/gxkit/gxkit.h"
#include "tests/unit/pcx_support.h"
#include "tests/unit/test_support.h"

namespace {

constexpr uint8_t MARKER = 0xA5;
constexpr const char* NAME = "FUZZ.PCX";
constexpr int LEFT = 343, TOP = 101, RIGHT = 599, BOTTOM = 357;

// The check is the harness's, not code under test: left out of the coverage the fuzzer
// steers by and of the sanitizer checks, it is a plain pass over the screen.
__attribute__((no_sanitize("coverage", "address", "undefined"))) bool
all_marker(const uint8_t* from, int count) {
    uint8_t differ = 0;
    for (int i = 0; i < count; ++i)
        differ |= from[i] ^ MARKER;
    return differ == 0;
}

bool touched_outside_window() {
    const vga::Screen& screen = vga::screen();
    const uint8_t* row = screen.pixels.data();
    for (int y = 0; y < screen.height; ++y, row += screen.width) {
        const bool in_band = y >= TOP && y <= BOTTOM;
        if (!in_band && !all_marker(row, screen.width)) return true;
        if (in_band &&
            !(all_marker(row, LEFT) && all_marker(row + RIGHT + 1, screen.width - RIGHT - 1)))
            return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const test_support::TempFolder folder;
    // The machine as the program starts, so that a crash file reproduces alone.
    pcx_support::vesa_screen(MARKER);
    std::remove(NAME); // a new file, not one cut short: the file system has nothing to flush
    test_support::write_file(NAME, std::vector<uint8_t>(data, data + size));

    gx::PCXHEADER header;
    uint8_t palette[768];
    gx::pcxGetFilePalette(37, NAME, palette);
    // As the picture window's loader does: only pictures of up to 257 x 257 are drawn.
    if (gx::pcxGetFileHeader(NAME, &header) == 0 &&
        static_cast<uint16_t>(header.x2 - header.x1) <= 256 &&
        static_cast<uint16_t>(header.y2 - header.y1) <= 256)
        gx::pcxFileDisplay(NAME, LEFT, TOP, 0);

    if (touched_outside_window()) std::abort();
    return 0;
}
