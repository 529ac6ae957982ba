// Arbitrary bytes as a PCX file loaded into the picture window: no crash, no sanitizer
// report, and a picture that passes the size check draws nothing outside the window.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "platform/gxkit/gxkit.h"
#include "platform/host/host.h"

namespace {

constexpr uint8_t MARKER = 0xA5;

bool window_pixel(int x, int y) { return x >= 343 && x <= 599 && y >= 101 && y <= 357; }

void set_up_once() {
    static bool done = false;
    if (done) return;
    done = true;
    host::use_memory_backend();
    static uint8_t work_area[10000];
    gx::gxSetBuffer(work_area, sizeof work_area);
    gx::gxSetDisplay(37);
    gx::gxSetMode(1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    set_up_once();
    const std::string name = "/tmp/qv8-fuzz-" + std::to_string(getpid()) + ".pcx";
    if (FILE* file = std::fopen(name.c_str(), "wb")) {
        std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
    host::Screen& screen = host::screen();
    std::fill(screen.pixels.begin(), screen.pixels.end(), MARKER);

    gx::PCXHEADER header;
    uint8_t palette[768];
    gx::pcxGetFilePalette(37, name.c_str(), palette);
    // As the picture window's loader does: only pictures of up to 257 x 257 are drawn.
    if (gx::pcxGetFileHeader(name.c_str(), &header) == 0 &&
        static_cast<uint16_t>(header.x2 - header.x1) <= 256 &&
        static_cast<uint16_t>(header.y2 - header.y1) <= 256)
        gx::pcxFileDisplay(name.c_str(), 343, 101, 0);

    for (int y = 0; y < screen.height; y++)
        for (int x = 0; x < screen.width; x++)
            if (!window_pixel(x, y) && screen.pixels[y * screen.width + x] != MARKER) std::abort();
    std::remove(name.c_str());
    return 0;
}
