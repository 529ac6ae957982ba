// A BGI-style graphics library over the adapter's screen memory.
// Coordinates are pixels, (0,0) top left. Rectangles and bars include both corners;
// bars use the fill colour only; text is transparent (only set bits are drawn).
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/vga/vga.h"

namespace bgi {

// graphresult codes (the classic BGI numbers)
enum : int {
    grOk = 0,
    grNoInitGraph = -1,
    grNotDetected = -2,
    grFileNotFound = -3,
    grInvalidDriver = -4,
    grNoLoadMem = -5,
    grFontNotFound = -8,
    grInvalidMode = -10,
    grError = -11,
    grIOerror = -12,
    grInvalidFont = -13,
    grInvalidFontNum = -14,
};

// detectgraph driver codes
enum : int { DETECT = 0, CGA = 1, MCGA = 2, EGA = 3, VGA = 9 };
enum : int { VGAHI = 2 }; // the mode detectgraph reports for VGA

// fonts: DEFAULT_FONT is the 8 x 8 bitmap font; registerbgifont returns numbers above these,
// handed out from 5 in registration order (registering a font again returns its number).
// Stroked fonts scale with charsize: size 4 draws them at their natural size.
enum : int {
    DEFAULT_FONT = 0,
    TRIPLEX_FONT = 1,
    SMALL_FONT = 2,
    SANS_SERIF_FONT = 3,
    GOTHIC_FONT = 4
};
enum : int { HORIZ_DIR = 0, VERT_DIR = 1 };
enum : int { LEFT_TEXT = 0, CENTER_TEXT = 1, RIGHT_TEXT = 2 };
enum : int { BOTTOM_TEXT = 0, TOP_TEXT = 2 };
enum : int { EMPTY_FILL = 0, SOLID_FILL = 1 };

// A stroked font linked into the program (generated at build time from Hershey data;
// defined in platform/graphics/fonts.h).
struct StrokeFont;
extern const StrokeFont gothic_font;    // gothgbt.jhf
extern const StrokeFont sansserif_font; // futural.jhf
extern const StrokeFont complex_font;   // timesr.jhf

// The acknowledgement that goes with the Hershey fonts, for the closing notice
// (lines separated by "\n", none after the last).
extern const char* const hershey_notice;

int registerbgifont(const StrokeFont* font); // the font's number, or a negative code
int installuserdriver(const char* name, int16_t (*detect)());
void initgraph(int* graphdriver, int* graphmode, const char* pathtodriver);
int graphresult(); // the last error code, then resets it to grOk
void setgraphmode(int mode);
void restorecrtmode();
void closegraph();
void detectgraph(int* graphdriver, int* graphmode);
// User drivers are numbered from 10 in installation order. With *graphdriver == DETECT,
// initgraph asks their detection routines first, then detectgraph.
// Driver VGA (9) is built in: modes 0..2 are 640 x 200, 640 x 350 and 640 x 480, 16 colours.

int getmaxx();
int getmaxy();
void cleardevice();
unsigned getpixel(int x, int y);
void line(int x1, int y1, int x2, int y2);
void rectangle(int left, int top, int right, int bottom);
void bar(int left, int top, int right, int bottom);
void setcolor(int color);
int getcolor();
void setfillstyle(int pattern, int color);
void settextjustify(int horiz, int vert);
void settextstyle(int font, int direction, int charsize);
void outtextxy(int x, int y, const char* text);
int textwidth(const char* text);  // pixels along the text in the current style
int textheight(const char* text); // pixels across it: cap line to baseline for stroked fonts
void setrgbpalette(int colornum, int red, int green, int blue);

// Inline, with the helpers below: the decoder paints a pixel or two every sample, and
// calls through the library and the adapter cost several times the write itself.
namespace detail {
extern int mode_colors; // of the mode set last

// A colour as the current mode stores it.
inline uint8_t pixel_value(int color) {
    return static_cast<uint8_t>(color & (mode_colors - 1));
}

// Clipped to the screen; does not mark it changed.
inline void plot(int x, int y, uint8_t value) {
    vga::Screen& s = vga::screen();
    if (x < 0 || y < 0 || x >= s.width || y >= s.height) return;
    s.pixels[static_cast<size_t>(y) * static_cast<size_t>(s.width) + static_cast<size_t>(x)] =
        value;
}
} // namespace detail

inline int getmaxcolor() {
    return detail::mode_colors - 1;
}

inline void putpixel(int x, int y, int color) {
    detail::plot(x, y, detail::pixel_value(color));
    vga::screen().changed = true;
}

// Power-on: no drivers installed, no fonts registered, no mode, settings at their defaults.
void reset();

} // namespace bgi
