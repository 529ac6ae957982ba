// Arbitrary bytes as a PCX file loaded into the picture window: no crash, no sanitizer
// report, and a picture that passes the size check draws nothing outside the window.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/gxkit/gxkit.h"
#include "tests/unit/pcx_support.h"
#include "tests/unit/test_support.h"

namespace {

constexpr uint8_t MARKER = 0xA5;
constexpr const char* NAME = "FUZZ.PCX";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const test_support::TempFolder folder;
    static const bool screen_ready = [] {
        pcx_support::vesa_screen(MARKER);
        return true;
    }();
    (void)screen_ready;

    test_support::write_file(NAME, std::vector<uint8_t>(data, data + size));
    test_support::fill_screen(MARKER);

    gx::PCXHEADER header;
    uint8_t palette[768];
    gx::pcxGetFilePalette(37, NAME, palette);
    // As the picture window's loader does: only pictures of up to 257 x 257 are drawn.
    if (gx::pcxGetFileHeader(NAME, &header) == 0 &&
        static_cast<uint16_t>(header.x2 - header.x1) <= 256 &&
        static_cast<uint16_t>(header.y2 - header.y1) <= 256)
        gx::pcxFileDisplay(NAME, 343, 101, 0);

    if (pcx_support::touched_outside(343, 101, 599, 357, MARKER)) std::abort();
    return 0;
}
