// Both stroked fonts and the 8 x 8 font on one 640 x 480 screen, written as a PNG to look
// at after a change to the text drawing:  font_sample OUT.png
#include <cstdio>

#include "platform/graphics/fonts.h"
#include "tests/unit/test_support.h"

namespace {

// Text settings persist between calls, so each settextstyle, settextjustify and setcolor applies
// to every later outtextxy until the next one changes it; the order of the steps decides which
// font, colour and anchor each string gets.
void draw_sample() {
    bgi::setcolor(4);
    bgi::rectangle(0, 0, 639, 479);
    bgi::settextjustify(bgi::CENTER_TEXT, bgi::CENTER_TEXT);
    bgi::settextstyle(bgi::registerbgifont(&bgi::complex_font), bgi::HORIZ_DIR, 5);
    bgi::outtextxy(471, 25, "KESTAVO");
    bgi::settextjustify(bgi::LEFT_TEXT, bgi::BOTTOM_TEXT);
    bgi::settextstyle(bgi::registerbgifont(&bgi::gothic_font), bgi::HORIZ_DIR, 4);
    bgi::setcolor(14);
    bgi::outtextxy(20, 120, "Gothic Hershey 4");
    bgi::settextstyle(bgi::registerbgifont(&bgi::sansserif_font), bgi::HORIZ_DIR, 3);
    bgi::setcolor(10);
    bgi::outtextxy(20, 160, "Sans-serif size 3: 0123456789 !?&");
    bgi::settextstyle(bgi::registerbgifont(&bgi::complex_font), bgi::VERT_DIR, 2);
    bgi::outtextxy(620, 400, "Vertical");
    bgi::settextstyle(bgi::DEFAULT_FONT, bgi::HORIZ_DIR, 1);
    bgi::setcolor(15);
    // Eight rows of 32 codes show all 256 characters of the 8 x 8 font, 12 pixels apart; code 0
    // would end the string at once, so it is drawn as a space, and the zeroed 33rd byte ends each
    // row.
    for (int row = 0; row < 8; ++row) {
        char text[33] = {};
        for (int k = 0; k < 32; ++k)
            text[k] = static_cast<char>(row * 32 + k == 0 ? ' ' : row * 32 + k);
        bgi::outtextxy(20, 220 + 12 * row, text);
    }
    bgi::setcolor(14);
    bgi::outtextxy(385, 414, "Display Complete");
    bgi::settextstyle(bgi::DEFAULT_FONT, bgi::HORIZ_DIR, 2);
    bgi::outtextxy(20, 350, "Size 2 default font");
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: font_sample OUT.png\n");
        return 2;
    }
    // The screen is set up before draw_sample draws on it and write_png saves it.
    test_support::headless_screen();
    draw_sample();
    if (!vga::write_png(argv[1])) {
        std::fprintf(stderr, "font_sample: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
