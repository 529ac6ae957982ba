// Key codes, region routines, palette scales and test patterns on the in-memory screen.
#include <gtest/gtest.h>

#include "platform/graphics/graphics.h"
#include "platform/host/headless.h"
#include "platform/host/host.h"
#include "platform/machine.h"
#include "src/decode/im_test.h"
#include "src/decode/rgbpalet.h"
#include "src/qv.h"
#include "src/ui/util.h"
#include "tests/unit/test_support.h"

namespace {

using test_support::pixel;

// A key as the host delivers it, scan code and character, and the code GetCh must return for it.
struct KeyCase {
    host::PcKey key;
    int code;
};

// Letters come back upper-case in either case, and other characters such as Esc, Enter and
// Backspace keep their value. A key whose character is 0 gives 256 plus its scan code, for example
// scan 0x3B gives 59 + 256 = 315.
TEST(GetCh, KeyCodes) {
    const KeyCase cases[] = {
        {{0x1E, 'a'}, 'A'}, {{0x1E, 'A'}, 'A'}, {{0x2C, 'z'}, 'Z'}, {{0x08, '7'}, '7'},
        {{0x04, '#'}, '#'}, {{0x01, 27}, 27},   {{0x1C, 13}, 13},   {{0x0E, 8}, 8},
        {{0x39, ' '}, 32},  {{0x3B, 0}, 315},   {{0x44, 0}, 324},   {{0x68, 0}, 360},
        {{0x6D, 0}, 365},   {{0x53, 0}, 339},
    };
    platform::reset();
    for (const KeyCase& c : cases) {
        // Keys are queued and read one at a time, so a failure names its own case.
        host::headless::push_key(c.key);
        EXPECT_EQ(qv::GetCh(), c.code) << "scan " << int(c.key.scan) << " char " << int(c.key.ch);
    }
}

// A clearing routine, the box it fills with its edges included, and the colour it fills with.
struct RegionCase {
    const char* name;
    int (*routine)();
    int left, top, right, bottom;
    int fill;
};

// The screen is filled with 7 first. Two opposite corners of each box must take the fill, and the
// pixel just outside them (left, right, above and below) must keep 7.
TEST(Regions, ClearExactlyTheirBoxes) {
    const RegionCase cases[] = {
        {"bottom_blank", qv::bottom_blank, 1, 398, 638, 478, qv::BLACK},
        {"top_o_pix_blank", qv::top_o_pix_blank, 340, 80, 630, 97, qv::BLACK},
        {"Blank_Window", qv::Blank_Window, 343, 101, 599, 357, qv::BLACK},
        {"White_Window", qv::White_Window, 343, 101, 599, 357, qv::WHITE},
        {"erase_menu", qv::erase_menu, 52, 99, 160, 400, qv::BLACK},
    };
    for (const RegionCase& c : cases) {
        test_support::filled_screen(7);
        c.routine();
        // SCOPED_TRACE adds the routine's name to each failure below.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pixel(c.left, c.top), c.fill);
        EXPECT_EQ(pixel(c.right, c.bottom), c.fill);
        EXPECT_EQ(pixel(c.left - 1, c.top), 7);
        EXPECT_EQ(pixel(c.right + 1, c.bottom), 7);
        EXPECT_EQ(pixel(c.left, c.top - 1), 7);
        EXPECT_EQ(pixel(c.right, c.bottom + 1), 7);
    }
}

// Only bottom_blank and top_o_pix_blank leave the drawing colour yellow; the window and menu
// routines leave the red set before them.
TEST(Regions, BlankingTheStatusOrCaptionLeavesYellow) {
    test_support::filled_screen(0);
    bgi::setcolor(qv::RED);
    qv::bottom_blank();
    EXPECT_EQ(bgi::getcolor(), qv::YELLOW);
    bgi::setcolor(qv::RED);
    qv::top_o_pix_blank();
    EXPECT_EQ(bgi::getcolor(), qv::YELLOW);
    bgi::setcolor(qv::RED);
    qv::Blank_Window();
    qv::White_Window();
    qv::erase_menu();
    EXPECT_EQ(bgi::getcolor(), qv::RED);
}

// Reads one DAC entry through the signed-char getter and returns its components as unsigned bytes.
void dac(int entry, uint8_t rgb[3]) {
    signed char r, g, b;
    qv::register_getrgbpalette(entry, &r, &g, &b);
    rgb[0] = static_cast<uint8_t>(r), rgb[1] = static_cast<uint8_t>(g),
    rgb[2] = static_cast<uint8_t>(b);
}

// color_rgb is loaded with entries 0 to 254 of the current palette for toggle_color_scale to
// restore. Entry 255 gets a marker that must survive both toggles.
TEST(Palettes, GrayScaleThenColourScale) {
    test_support::filled_screen(0);
    for (qv::color_num = 0; qv::color_num <= 254; qv::color_num++) {
        qv::register_getrgbpalette(qv::color_num, &qv::color_red, &qv::color_green,
                                   &qv::color_blue);
        qv::color_rgb[qv::color_num] = {qv::color_red, qv::color_green, qv::color_blue};
    }
    signed char marker[3] = {1, 2, 3};
    qv::register_setrgbpalette(255, &marker[0], &marker[1], &marker[2]);
    uint8_t before[256][3];
    for (int e = 0; e < 256; e++)
        dac(e, before[e]);

    qv::toggle_gray_scale();
    for (int e = 0; e < 256; e++) {
        uint8_t now[3];
        dac(e, now);
        for (int c = 0; c < 3; c++) {
            // Gray scale changes only entries 16 to 79, each to a gray with all three components
            // equal to its index minus 16, so 16 becomes 0 and 79 becomes 63.
            const int expected = (e >= 16 && e <= 79) ? e - 16 : before[e][c];
            EXPECT_EQ(now[c], expected) << "entry " << e;
        }
    }
    // Colour scale must bring every entry back to its earlier value, including the marked entry
    // 255.
    qv::toggle_color_scale();
    for (int e = 0; e < 256; e++) {
        uint8_t now[3];
        dac(e, now);
        for (int c = 0; c < 3; c++)
            EXPECT_EQ(now[c], before[e][c]) << "entry " << e;
    }
}

// After the gray toggle, the indicator has red at (200,370), blue at (201,371) and (301,383), and
// more than 50 white pixels in the band between them.
TEST(Palettes, IndicatorNamesTheScale) {
    test_support::filled_screen(0);
    qv::toggle_gray_scale();
    EXPECT_EQ(pixel(200, 370), qv::RED);
    EXPECT_EQ(pixel(201, 371), qv::BLUE);
    EXPECT_EQ(pixel(301, 383), qv::BLUE);
    int white = 0;
    for (int y = 375; y <= 382; y++)
        for (int x = 210; x < 290; x++)
            white += pixel(x, y) == qv::WHITE;
    EXPECT_GT(white, 50);
}

// gray draws bars 16 columns wide that step by 4: columns 343 to 358 take 16, 359 takes 20, and
// the last bar is 76 through column 599. Column 600 keeps 7.
TEST(Patterns, BarsAndStripes) {
    test_support::filled_screen(7);
    qv::gray();
    EXPECT_EQ(pixel(343, 101), 16);
    EXPECT_EQ(pixel(358, 357), 16);
    EXPECT_EQ(pixel(359, 200), 20);
    EXPECT_EQ(pixel(583, 200), 76);
    EXPECT_EQ(pixel(599, 357), 76);
    EXPECT_EQ(pixel(600, 200), 7);

    test_support::filled_screen(7);
    qv::rainbow();
    EXPECT_EQ(pixel(343, 101), 0);
    EXPECT_EQ(pixel(599, 357), 15);

    test_support::filled_screen(7);
    // gray_pixels draws 2 by 2 cells stepping by 4 every two columns, wrapping from 76 back to 16
    // at column 343+32. The next pair of rows starts one step higher at 20, and column 599 and row
    // 357 keep 7.
    qv::gray_pixels();
    EXPECT_EQ(pixel(343, 101), 16);
    EXPECT_EQ(pixel(344, 102), 16);
    EXPECT_EQ(pixel(345, 101), 20);
    EXPECT_EQ(pixel(343 + 2 * 15, 101), 76);
    EXPECT_EQ(pixel(343 + 2 * 16, 101), 16);
    EXPECT_EQ(pixel(343, 103), 20);
    EXPECT_EQ(pixel(598, 356), pixel(597, 355));
    for (int y = 101; y <= 357; y++)
        EXPECT_EQ(pixel(599, y), 7);
    for (int x = 343; x <= 599; x++)
        EXPECT_EQ(pixel(x, 357), 7);

    test_support::filled_screen(7);
    // gray_vert steps by one every 4 rows at x 201, from 16 at row 101 to 79 by row 353, and stops
    // before column 251. rainbow_vert runs from 0 at (252,101) to 15 at (301,357), and column 302
    // keeps 7.
    qv::gray_vert();
    qv::rainbow_vert();
    EXPECT_EQ(pixel(201, 101), 16);
    EXPECT_EQ(pixel(250, 104), 16);
    EXPECT_EQ(pixel(250, 105), 17);
    EXPECT_EQ(pixel(201, 353), 79);
    EXPECT_EQ(pixel(201, 357), 79);
    EXPECT_EQ(pixel(251, 200), 7);
    EXPECT_EQ(pixel(252, 101), 0);
    EXPECT_EQ(pixel(301, 357), 15);
    EXPECT_EQ(pixel(302, 357), 7);
}

} // namespace
