// PCX files built byte by byte for the toolkit tests, and small screen helpers.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/graphics/graphics.h"
#include "platform/gxkit/gxkit.h"
#include "platform/host/host.h"
#include "platform/vga/adapter.h"
#include "platform/vga/vga.h"
#include "src/qv.h"
#include "tests/unit/test_support.h"

namespace pcx_support {

using test_support::FileSizeLimit;

// What a test file holds. bplin 0 means the least that holds a line (even for 8 bits).
struct PcxShape {
    int width = 8, height = 4;
    int nplanes = 1, bitpx = 8;
    int bplin = 0;
    uint8_t version = 5;
    bool trailer = true;           // the 0x0C palette trailer (8-bit files)
    bool runs_cross_lines = false; // one run over the whole picture when all bytes match
};

inline int bytes_per_line(const PcxShape& s) {
    if (s.bplin) return s.bplin;
    int n = (s.width * s.bitpx + 7) / 8;
    return s.bitpx == 8 ? n + n % 2 : n;
}

// Pixel value at x,y of the test pictures: every bit of the format gets used.
inline int test_pixel(const PcxShape& s, int x, int y) {
    return (x * 7 + y * 13 + x * y) & ((1 << (s.nplanes * s.bitpx)) - 1);
}

// The raw (unencoded) lines of a picture, planes one after the other per line.
inline std::vector<uint8_t> raw_lines(const PcxShape& s) {
    const int bpl = bytes_per_line(s);
    std::vector<uint8_t> raw(size_t(s.height) * s.nplanes * bpl, 0);
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x) {
            const int v = test_pixel(s, x, y);
            for (int p = 0; p < s.nplanes; ++p) {
                const int bits = (v >> (p * s.bitpx)) & ((1 << s.bitpx) - 1);
                const int bit = x * s.bitpx;
                if (bit / 8 >= bpl) continue; // lines too short for the picture
                raw[(size_t(y) * s.nplanes + p) * bpl + bit / 8] |=
                    uint8_t(bits << (8 - s.bitpx - bit % 8));
            }
        }
    return raw;
}

// Every byte as a run of one (escaped), or whole-picture runs of 63 when asked for.
inline void encode(std::vector<uint8_t>& out, const std::vector<uint8_t>& raw, bool long_runs) {
    for (size_t i = 0; i < raw.size();) {
        size_t run = 1;
        if (long_runs)
            while (i + run < raw.size() && run < 63 && raw[i + run] == raw[i])
                ++run;
        out.push_back(uint8_t(0xC0 | run));
        out.push_back(raw[i]);
        i += run;
    }
}

inline std::vector<uint8_t> header_bytes(const PcxShape& s, uint16_t x1 = 0, uint16_t y1 = 0) {
    std::vector<uint8_t> h(128, 0);
    auto put16 = [&](int at, int v) { h[at] = uint8_t(v), h[at + 1] = uint8_t(v >> 8); };
    h[0] = 10, h[1] = s.version, h[2] = 1, h[3] = uint8_t(s.bitpx);
    put16(4, x1), put16(6, y1), put16(8, x1 + s.width - 1), put16(10, y1 + s.height - 1);
    for (int i = 0; i < 48; ++i)
        h[16 + i] = uint8_t(i * 5);
    h[65] = uint8_t(s.nplanes);
    put16(66, bytes_per_line(s));
    put16(68, 1);
    return h;
}

// The palette byte of entry i, colour c in the trailer of the test files.
inline uint8_t trailer_byte(int i, int c) {
    return uint8_t(i + 85 * c);
}

inline std::vector<uint8_t> make_pcx(const PcxShape& s) {
    std::vector<uint8_t> file = header_bytes(s);
    encode(file, raw_lines(s), s.runs_cross_lines);
    if (s.trailer && s.nplanes * s.bitpx == 8) {
        file.push_back(0x0C);
        for (int i = 0; i < 256; ++i)
            for (int c = 0; c < 3; ++c)
                file.push_back(trailer_byte(i, c));
    }
    return file;
}

using test_support::fill_screen;
using test_support::pixel;
using test_support::read_file;
using test_support::write_file;

// The toolkit's work area, as the program hands it over.
inline void give_toolkit_a_work_area() {
    static uint8_t work[10000];
    gx::gxSetBuffer(work, sizeof work);
}

// A 640 x 480 screen filled with one value, the default palette, the toolkit ready on
// the VESA display type.
inline void vesa_screen(uint8_t fill) {
    test_support::filled_screen(fill);
    give_toolkit_a_work_area();
    gx::gxSetDisplay(37);
}

// The toolkit on the VESA type and text as the main screen leaves it: 8 x 8, bottom-justified.
inline void vesa_text_screen() {
    vesa_screen(0);
    bgi::settextstyle(bgi::DEFAULT_FONT, bgi::HORIZ_DIR, 1);
    qv::gxtype = 37;
}

// Whether any pixel outside the rectangle differs from fill.
inline bool touched_outside(int x1, int y1, int x2, int y2, uint8_t fill) {
    const vga::Screen& s = vga::screen();
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x)
            if ((x < x1 || x > x2 || y < y1 || y > y2) && pixel(x, y) != fill) return true;
    return false;
}

} // namespace pcx_support
