// Build-time generator: draws the 320 x 200 x 256 title picture and writes it as PCX
// through the program's own toolkit, on the in-memory screen.
//   gen_title OUT.PIX
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/graphics/fonts.h"
#include "platform/graphics/graphics.h"
#include "platform/gxkit/gxkit.h"

namespace {

constexpr int W = 320, H = 200;

// Palette plan (6-bit DAC values).
constexpr int SKY = 0;       // 64 entries: night sky down to the horizon glow
constexpr int GRAY = 64;     // 64 entries: the receiver's 64 picture levels
constexpr int GOLD = 128;    // 64 entries: the title letters, top to bottom
constexpr int WAVE = 192;    // 32 entries: the signal trace, dim to bright
constexpr int SHADOW = 224;  // letter shadow
constexpr int OUTLINE = 225; // letter edge
constexpr int WHITE = 255;

struct Rgb {
    double r, g, b;
};

// Colour at t (0..1) along stops spread evenly.
Rgb blend(const std::vector<Rgb>& stops, double t) {
    const double pos = std::clamp(t, 0.0, 1.0) * double(stops.size() - 1);
    const size_t i = std::min(size_t(pos), stops.size() - 2);
    const double f = pos - double(i);
    const Rgb &a = stops[i], &b = stops[i + 1];
    return {a.r + (b.r - a.r) * f, a.g + (b.g - a.g) * f, a.b + (b.b - a.b) * f};
}

void set_ramp(uint8_t* pal, int first, int count, const std::vector<Rgb>& stops) {
    for (int i = 0; i < count; ++i) {
        const Rgb c = blend(stops, double(i) / (count - 1));
        uint8_t* e = pal + 3 * (first + i);
        e[0] = uint8_t(std::lround(c.r)), e[1] = uint8_t(std::lround(c.g)),
        e[2] = uint8_t(std::lround(c.b));
    }
}

std::vector<uint8_t> make_palette() {
    std::vector<uint8_t> pal(768, 0);
    set_ramp(pal.data(), SKY, 64, {{1, 1, 6}, {4, 3, 16}, {14, 5, 26}, {38, 12, 30}, {56, 26, 22}});
    set_ramp(pal.data(), GRAY, 64, {{0, 0, 0}, {63, 63, 63}});
    set_ramp(pal.data(), GOLD, 64, {{63, 62, 40}, {63, 52, 14}, {60, 34, 4}, {44, 16, 2}});
    set_ramp(pal.data(), WAVE, 32, {{0, 8, 16}, {0, 40, 48}, {40, 63, 63}});
    set_ramp(pal.data(), SHADOW, 2, {{3, 0, 6}, {14, 4, 0}});
    pal[3 * WHITE] = pal[3 * WHITE + 1] = pal[3 * WHITE + 2] = 63;
    return pal;
}

void fill(int left, int top, int right, int bottom, int colour) {
    bgi::setfillstyle(bgi::SOLID_FILL, colour);
    bgi::bar(left, top, right, bottom);
}

void draw_sky() {
    constexpr int horizon = 140; // the glow behind the signal, dark ground below it
    for (int y = 0; y < H; ++y) {
        const int level = y < horizon ? y * 63 / horizon : 63 - (y - horizon) * 40 / (H - horizon);
        fill(0, y, W - 1, y, SKY + level);
    }
    uint32_t seed = 8; // a fixed sky: the same stars on every build
    for (int i = 0; i < 90; ++i) {
        seed = seed * 1103515245u + 12345u;
        const int x = int(seed >> 8) % W, y = int(seed >> 20) % 90;
        bgi::putpixel(x, y, GRAY + 24 + int(seed % 40));
    }
}

// A mask of the title letters drawn with a round pen, so they can be shadowed, edged and filled.
struct Mask {
    std::vector<bool> on = std::vector<bool>(size_t(W) * H, false);
    bool at(int x, int y) const {
        return x >= 0 && x < W && y >= 0 && y < H && on[size_t(y) * W + x];
    }
    void dot(double cx, double cy, double r) {
        for (int y = int(cy - r) - 1; y <= int(cy + r) + 1; ++y)
            for (int x = int(cx - r) - 1; x <= int(cx + r) + 1; ++x)
                if (x >= 0 && x < W && y >= 0 && y < H &&
                    (x + 0.5 - cx) * (x + 0.5 - cx) + (y + 0.5 - cy) * (y + 0.5 - cy) <= r * r)
                    on[size_t(y) * W + x] = true;
    }
    void stroke(double x0, double y0, double x1, double y1, double r) {
        const int steps = std::max(1, int(std::hypot(x1 - x0, y1 - y0) * 4));
        for (int i = 0; i <= steps; ++i)
            dot(x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps, r);
    }
};

double stroke_width(const bgi::StrokeFont& f, const char* text, double scale, double gap) {
    double w = 0;
    for (const char* p = text; *p; ++p) {
        const bgi::StrokeGlyph& g = f.glyphs[*p - 32];
        w += (g.right - g.left) * scale + gap;
    }
    return w - gap;
}

void stroke_text(Mask& m, const bgi::StrokeFont& f, const char* text, double x, double base,
                 double scale, double gap, double pen) {
    for (const char* p = text; *p; ++p) {
        const bgi::StrokeGlyph& g = f.glyphs[*p - 32];
        const auto at_x = [&](int fx) { return x + (fx - g.left) * scale; };
        const auto at_y = [&](int fy) { return base + (fy - f.baseline) * scale; };
        bgi::each_stroke(f, g, [&](int x0, int y0, int x1, int y1) {
            m.stroke(at_x(x0), at_y(y0), at_x(x1), at_y(y1), pen);
        });
        x += (g.right - g.left) * scale + gap;
    }
}

// Big letters: a soft shadow, a dark edge, and a gold fill running down the letters.
void draw_title() {
    const bgi::StrokeFont& font = bgi::sansserif_font;
    const double scale = 3.1, gap = 10, pen = 4.0, base = 77;
    Mask m;
    const double width = stroke_width(font, "qv8", scale, gap);
    stroke_text(m, font, "qv8", (W - width) / 2, base, scale, gap, pen);
    int top = H, bottom = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            if (m.at(x, y)) top = std::min(top, y), bottom = std::max(bottom, y);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            if (m.at(x - 4, y - 4)) bgi::putpixel(x, y, SHADOW);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            if (m.at(x, y))
                bgi::putpixel(x, y, GOLD + (y - top) * 63 / std::max(1, bottom - top));
            else if (m.at(x - 1, y) || m.at(x + 1, y) || m.at(x, y - 1) || m.at(x, y + 1))
                bgi::putpixel(x, y, OUTLINE);
}

// 8 x 8 text through the graphics library, with a shadow below and to the right.
void centred_text8(const char* text, int bottom, int colour) {
    const int x = (W - bgi::textwidth(text)) / 2;
    bgi::settextjustify(bgi::LEFT_TEXT, bgi::BOTTOM_TEXT);
    bgi::setcolor(SHADOW);
    bgi::outtextxy(x + 1, bottom + 1, text);
    bgi::setcolor(colour);
    bgi::outtextxy(x, bottom, text);
}

// The tones of a picture line: a sync dip, then brightness tones, drawn as a glowing trace.
void draw_signal() {
    const int mid = 142;
    double phase = 0;
    int last_y = mid;
    for (int x = 0; x < W; ++x) {
        const int in_line = x % 80;
        const double freq = in_line < 10 ? 0.12 : 0.2 + 0.2 * (0.5 + 0.5 * std::sin(x * 0.07));
        phase += freq;
        const int y = mid + int(std::lround(9 * std::sin(phase)));
        for (int yy = std::min(y, last_y); yy <= std::max(y, last_y); ++yy) {
            for (int d = -2; d <= 2; ++d)
                bgi::putpixel(x, yy + d, WAVE + 10 - 4 * std::abs(d));
            bgi::putpixel(x, yy, WAVE + 31);
        }
        last_y = y;
    }
}

// The 64 levels a picture is painted with, framed.
void draw_levels() {
    const int left = 32, top = 165, bottom = 174;
    fill(left - 1, top - 1, left + 256, bottom + 1, WHITE);
    for (int level = 0; level < 64; ++level)
        fill(left + 4 * level, top, left + 4 * level + 3, bottom, GRAY + level);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: gen_title OUT.PIX\n");
        return 2;
    }
    const std::string out = argv[1];
    const std::string dir = out.substr(0, out.rfind('/') + 1);
    static uint8_t work[10000];
    gx::gxSetBuffer(work, sizeof work);
    if (gx::gxSetDisplay(8) != 0 || gx::gxSetMode(1) != 0) {
        std::fprintf(stderr, "gen_title: no 320x200x256 display\n");
        return 1;
    }
    draw_sky();
    draw_title();
    centred_text8("8-second black & white", 110, WHITE);
    centred_text8("SSTV receiver", 121, WHITE);
    draw_signal();
    draw_levels();
    centred_text8("press any key", 192, GRAY + 44);
    const std::vector<uint8_t> palette = make_palette();
    gx::gxSetDisplayPalette(palette.data());

    // the toolkit names new files in upper case; the installed name is title.PIX
    const std::string temp = dir + "TITLE.NEW";
    const int code = gx::pcxDisplayFile(temp.c_str(), 0, 0, W - 1, H - 1, 0);
    if (code != 0 || std::rename(dos::resolve(temp.c_str()).c_str(), out.c_str()) != 0) {
        std::fprintf(stderr, "gen_title: cannot write %s (%d)\n", out.c_str(), code);
        return 1;
    }
    return 0;
}
