// Screen checks for the menu, help and file tests: texts as drawn, snapshots taken in the
// middle of a dialogue (SNAP in a key script), and a main screen to draw them on.
#pragma once
#include <png.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/graphics/graphics.h"
#include "platform/host/host.h"
#include "platform/vga/vga.h"
#include "src/decode/im_test.h"
#include "src/qv.h"
#include "src/ui/util.h"
#include "tests/tools/paletted_png.h"
#include "tests/unit/test_support.h"

namespace menus_screen {

// A caption written before a test, to see whether the caption line was touched.
inline const char* const OLD_CAPTION = "OLD CAPTION";

// What a SNAP wrote: the palette entries of every pixel.
struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;
    uint8_t at(int x, int y) const { return pixels[static_cast<size_t>(y * width + x)]; }
};

inline Picture live() {
    const vga::Screen& s = vga::screen();
    return {s.width, s.height, s.pixels};
}

// A paletted PNG read back: its pixels (palette entries), its palette and its format.
struct Png {
    int width = 0, height = 0, bit_depth = 0, colour_type = 0;
    std::vector<uint8_t> pixels;
    std::vector<png_color> palette;
};

// Reads a paletted PNG as SNAP writes it; empty when it cannot be read.
inline Png read_png(const std::string& path) {
    PalettedPng file;
    std::string error;
    if (!read_paletted_png(path, file, error)) return Png{};
    return {static_cast<int>(file.width), static_cast<int>(file.height), file.bit_depth,
            PNG_COLOR_TYPE_PALETTE,       std::move(file.indices),       std::move(file.palette)};
}

// What a SNAP shows (pixel values stay palette entries).
inline Picture read_snap(const std::string& path) {
    Png png = read_png(path);
    return {png.width, png.height, std::move(png.pixels)};
}

// True when the cell box of text at (x, y) holds exactly that text in that colour: every
// glyph pixel in colour and no other pixel of the box in it. Checks a scratch copy. A
// picture of another size (a SNAP that was never written) shows nothing.
inline bool shows_text(const Picture& pic, int x, int y, const char* text, int color) {
    const int width = 8 * static_cast<int>(std::strlen(text));
    vga::Screen& s = vga::screen();
    if (pic.width != s.width || pic.height != s.height) return false;
    const std::vector<uint8_t> saved = s.pixels;
    const int saved_color = bgi::getcolor();
    std::fill(s.pixels.begin(), s.pixels.end(), uint8_t(255));
    bgi::setcolor(color);
    bgi::outtextxy(x, y, text);
    bool same = true;
    for (int yy = y - 7; yy <= y; yy++)
        for (int xx = x; xx < x + width; xx++) {
            const bool glyph = s.pixels[static_cast<size_t>(yy * s.width + xx)] != 255;
            if (glyph != (pic.at(xx, yy) == color)) same = false;
        }
    s.pixels = saved;
    bgi::setcolor(saved_color);
    return same;
}

inline bool shows_text(int x, int y, const char* text, int color) {
    return shows_text(live(), x, y, text, color);
}

// Pixels of one colour in a box, corners included.
inline int count(const Picture& pic, int left, int top, int right, int bottom, int color) {
    if (pic.pixels.empty()) return -1; // no picture: matches no expected count
    int n = 0;
    for (int y = top; y <= bottom; y++)
        for (int x = left; x <= right; x++)
            n += pic.at(x, y) == color;
    return n;
}

// The in-memory host in the working mode with the parts of the main screen the menus
// draw over: frames, level bars, gray palette, a blank status area.
inline void main_screen() {
    test_support::headless_screen();
    bgi::settextstyle(bgi::DEFAULT_FONT, bgi::HORIZ_DIR, 1);
    qv::toggle_gray_scale();
    qv::frame_window_and_bars();
    qv::gray_vert();
    qv::rainbow_vert();
    qv::DONE = 0;
    qv::EXIT = 0;
}

} // namespace menus_screen
