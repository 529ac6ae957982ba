// Drawing primitives on the current mode's framebuffer. Everything is clipped to the
// screen; in text mode (no framebuffer) drawing does nothing.
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "platform/graphics/graphics.h"
#include "platform/graphics/state.h"
#include "platform/vga/vga.h"

namespace bgi {
namespace {

// Fills the clipped box with one value; corners in any order, both included.
void fill_box(int left, int top, int right, int bottom, uint8_t value) {
    auto& s = vga::screen();
    const int x0 = std::max(std::min(left, right), 0),
              x1 = std::min(std::max(left, right), s.width - 1);
    const int y0 = std::max(std::min(top, bottom), 0),
              y1 = std::min(std::max(top, bottom), s.height - 1);
    for (int y = y0; y <= y1; ++y) {
        auto row = s.pixels.begin() + static_cast<ptrdiff_t>(y) * s.width;
        std::fill(row + x0, row + x1 + 1, value);
    }
    vga::screen().changed = true;
}

// Steps i of the major axis (0..length) whose major coordinate a0 + step*i lies in 0..limit-1.
void visible_steps(int64_t a0, int step, int64_t length, int limit, int64_t& first, int64_t& last) {
    if (step > 0) {
        first = std::max<int64_t>(0, -a0);
        last = std::min<int64_t>(length, limit - 1 - a0);
    } else {
        first = std::max<int64_t>(0, a0 - (limit - 1));
        last = std::min<int64_t>(length, a0);
    }
}

} // namespace

unsigned getpixel(int x, int y) {
    const auto& s = vga::screen();
    if (x < 0 || y < 0 || x >= s.width || y >= s.height) return 0;
    return s.pixels[static_cast<size_t>(y) * static_cast<size_t>(s.width) + static_cast<size_t>(x)];
}

// Bresenham: the minor coordinate at major step i is the rounded i * minor / major.
// Only the steps inside the screen are walked, so far-off endpoints cost nothing.
void line(int x1, int y1, int x2, int y2) {
    const auto& s = vga::screen();
    const uint8_t value = detail::pixel_value(detail::settings().color);
    const int64_t dx = int64_t{x2} - x1, dy = int64_t{y2} - y1;
    const bool x_major = std::llabs(dx) >= std::llabs(dy);
    const int64_t major = x_major ? std::llabs(dx) : std::llabs(dy);
    const int64_t minor = x_major ? std::llabs(dy) : std::llabs(dx);
    const int major_step = (x_major ? dx : dy) < 0 ? -1 : 1,
              minor_step = (x_major ? dy : dx) < 0 ? -1 : 1;
    const int64_t a0 = x_major ? x1 : y1, b0 = x_major ? y1 : x1;
    int64_t first = 0, last = 0;
    visible_steps(a0, major_step, major, x_major ? s.width : s.height, first, last);
    for (int64_t i = first; i <= last; ++i) {
        const int64_t a = a0 + major_step * i;
        const __int128 wide = major ? (__int128{2} * i * minor + major) / (2 * major) : 0;
        const int64_t b = b0 + minor_step * static_cast<int64_t>(wide);
        if (b < 0 || b >= (x_major ? s.height : s.width)) continue;
        if (x_major)
            detail::plot(static_cast<int>(a), static_cast<int>(b), value);
        else
            detail::plot(static_cast<int>(b), static_cast<int>(a), value);
    }
    vga::screen().changed = true;
}

void rectangle(int left, int top, int right, int bottom) {
    line(left, top, right, top);
    line(left, bottom, right, bottom);
    line(left, top, left, bottom);
    line(right, top, right, bottom);
}

void bar(int left, int top, int right, int bottom) {
    const auto& st = detail::settings();
    fill_box(left, top, right, bottom,
             detail::pixel_value(st.fill_pattern == EMPTY_FILL ? 0 : st.fill_color));
}

void cleardevice() {
    fill_box(0, 0, getmaxx(), getmaxy(), 0);
}

void setcolor(int color) {
    detail::settings().color = color;
}
int getcolor() {
    return detail::settings().color;
}

// Only the empty and solid fills exist; other patterns are refused as BGI refuses unknown ones.
void setfillstyle(int pattern, int color) {
    if (pattern != EMPTY_FILL && pattern != SOLID_FILL) {
        detail::set_result(grError);
        return;
    }
    detail::settings().fill_pattern = pattern;
    detail::settings().fill_color = color;
}

// Through the DAC ports, as a VGA driver does.
void setrgbpalette(int colornum, int red, int green, int blue) {
    const uint8_t rgb[3] = {static_cast<uint8_t>(red), static_cast<uint8_t>(green),
                            static_cast<uint8_t>(blue)};
    vga::write_dac(static_cast<uint8_t>(colornum), rgb, 1);
}

} // namespace bgi
