/*
 * Clears and frames the fixed regions of the graphics screen (picture window, level bars, status
 * area, caption line, menu labels) with solid rectangles, reads keys, and loads the two palette
 * scales. The clearing routines that end in yellow leave that colour for the caller's next text,
 * and the fill style stays whatever solid_bar last set.
 */
#include "src/ui/util.h"

#include <cctype>

#include "platform/conio/conio.h"
#include "platform/graphics/graphics.h"
#include "src/decode/rgbpalet.h"
#include "src/qv.h"

namespace qv {

void solid_bar(int left, int top, int right, int bottom, int color) {
    bgi::setfillstyle(bgi::SOLID_FILL, color);
    bgi::bar(left, top, right, bottom);
}

void frame_window_and_bars() {
    bgi::setcolor(RED);
    bgi::rectangle(342, 100, 600, 358);
    bgi::rectangle(200, 100, 302, 358);
    bgi::line(251, 100, 251, 358);
}

namespace {
// One pixel inside the red frame drawn at (342,100)-(600,358), so a fill never touches the frame.
void picture_window_fill(int color) {
    solid_bar(343, 101, 599, 357, color);
}

// The box under the level bars that names the scale in force.
void palette_indicator(int x, const char* text) {
    bgi::setcolor(RED);
    bgi::rectangle(200, 370, 302, 384);
    solid_bar(201, 371, 301, 383, BLUE);
    bgi::setcolor(WHITE);
    bgi::outtextxy(x, 382, text);
}
} // namespace

int bottom_blank() {
    solid_bar(1, 398, 638, 478, BLACK);
    bgi::setcolor(YELLOW);
    return 0;
}

int top_o_pix_blank() {
    solid_bar(340, 80, 630, 97, BLACK);
    bgi::setcolor(YELLOW);
    return 0;
}

void caption(const char* text) {
    top_o_pix_blank();
    bgi::outtextxy(342, 95, text);
}

int Blank_Window() {
    picture_window_fill(BLACK);
    return 0;
}

int White_Window() {
    picture_window_fill(WHITE);
    return 0;
}

int erase_menu() {
    solid_bar(52, 99, 160, 400, BLACK);
    return 0;
}

// A zero from getch marks an extended key, and the next getch returns its scan code; adding 256
// keeps those apart from the characters 0..255.
int GetCh() {
    const int c = conio::getch();
    if (c != 0) return std::toupper(c);
    return 256 + conio::getch();
}

int toggle_gray_scale() {
    palette_indicator(210, "GRAY SCALE");
    for (int k = 0; k < 64; k++)
        bgi::setrgbpalette(16 + k, k, k, k);
    return 0;
}

int toggle_color_scale() {
    palette_indicator(208, "COLOR SCALE");
    // The globals serve as the loop variables because register_setrgbpalette takes their
    // addresses; entry 255 is left as it was.
    for (color_num = 0; color_num <= 254; color_num++) {
        color_red = color_rgb[color_num].red;
        color_green = color_rgb[color_num].green;
        color_blue = color_rgb[color_num].blue;
        register_setrgbpalette(color_num, &color_red, &color_green, &color_blue);
    }
    return 0;
}

// Row k sits at y = 112 + 30k and 126 + 30k, so F10 (k = 9) lands at 382 and 396.
void draw_menu_labels(const char* const labels[10][2]) {
    erase_menu();
    bgi::setcolor(YELLOW);
    for (int k = 0; k < 10; k++) {
        bgi::outtextxy(55, 112 + 30 * k, labels[k][0]);
        bgi::outtextxy(55, 126 + 30 * k, labels[k][1]);
    }
}

} // namespace qv
