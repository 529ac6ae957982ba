// Text: the 8 x 8 cell, justification, transparency, the stroked fonts and the title.
#include "platform/graphics/fonts.h"
#include "tests/unit/graphics_fixture.h"

namespace {

using namespace graphics_test;

// Solid cells fill their whole 8 × 8 area, so the painted box equals the text extent: 16 × 8 at
// size 1.
const char full_block[] = "\xDB\xDB"; // code page 437: two solid cells

struct JustifyCase {
    int horiz, vert, size;
    Box cell; // what two solid cells at (100, 50) cover
};

TEST_F(Screen640, DefaultFontCellFollowsJustificationAndSize) {
    // Worked cases: LEFT/BOTTOM at size 1 covers x 100 to 115 and y 43 to 50. CENTER moves left by
    // 16 / 2 = 8, to 92. RIGHT ends at 100, so it starts at 85. Size 3 is 48 × 24, so RIGHT/TOP
    // covers 53 to 100 and 50 to 73.
    const JustifyCase cases[] = {
        {bgi::LEFT_TEXT, bgi::BOTTOM_TEXT, 1, {100, 43, 115, 50}},
        {bgi::CENTER_TEXT, bgi::BOTTOM_TEXT, 1, {92, 43, 107, 50}},
        {bgi::RIGHT_TEXT, bgi::BOTTOM_TEXT, 1, {85, 43, 100, 50}},
        {bgi::LEFT_TEXT, bgi::TOP_TEXT, 1, {100, 50, 115, 57}},
        {bgi::LEFT_TEXT, bgi::CENTER_TEXT, 1, {100, 46, 115, 53}},
        {bgi::CENTER_TEXT, bgi::CENTER_TEXT, 1, {92, 46, 107, 53}},
        {bgi::LEFT_TEXT, bgi::BOTTOM_TEXT, 2, {100, 35, 131, 50}},
        {bgi::RIGHT_TEXT, bgi::TOP_TEXT, 3, {53, 50, 100, 73}},
    };
    for (const JustifyCase& c : cases) {
        fill_screen(0);
        bgi::setcolor(14);
        bgi::settextjustify(c.horiz, c.vert);
        bgi::settextstyle(bgi::DEFAULT_FONT, bgi::HORIZ_DIR, c.size);
        bgi::outtextxy(100, 50, full_block);
        EXPECT_EQ(painted_box(14), c.cell) << c.horiz << "/" << c.vert << " size " << c.size;
        // textwidth and textheight must match the painted extent exactly.
        EXPECT_EQ(bgi::textwidth(full_block), c.cell.right - c.cell.left + 1);
        EXPECT_EQ(bgi::textheight(full_block), c.cell.bottom - c.cell.top + 1);
    }
}

// Spaces paint nothing. The H stays inside its cell ending at (392, 414), and an inner pixel keeps
// the background 9, so text draws no background.
TEST_F(Screen640, TextIsTransparentAndBlanksPaintNothing) {
    fill_screen(9);
    bgi::setcolor(14);
    bgi::settextjustify(bgi::LEFT_TEXT, bgi::BOTTOM_TEXT);
    bgi::outtextxy(385, 414, "        ");
    EXPECT_EQ(mismatches([](int, int) { return 9; }), "");
    bgi::outtextxy(385, 414, "H");
    const Box b = painted_box(14);
    EXPECT_GE(b.left, 385);
    EXPECT_LE(b.right, 392);
    EXPECT_GE(b.top, 407);
    EXPECT_LE(b.bottom, 414);
    EXPECT_EQ(pixel(385 + 3, 414 - 6), 9) << "the middle of the H keeps what was there";
}

// Every printable ASCII glyph, codes 33 to 126, has a set row. Space is empty, and 0xDB is solid
// in all 8 rows, which full_block relies on.
TEST_F(Screen640, DefaultFontHasTheAsciiGlyphs) {
    for (int c = 33; c <= 126; ++c) {
        int bits = 0;
        for (int row = 0; row < 8; ++row)
            bits += bgi::default_font_glyphs[c][row] != 0;
        EXPECT_GT(bits, 0) << "ASCII " << c;
    }
    for (int row = 0; row < 8; ++row)
        EXPECT_EQ(bgi::default_font_glyphs[0x20][row], 0);
    for (int row = 0; row < 8; ++row)
        EXPECT_EQ(bgi::default_font_glyphs[0xDB][row], 0xFF);
}

// VERT_DIR turns the 16 × 8 run into an 8-wide, 16-tall run: x 100 to 107, rising from y 50 to 35.
TEST_F(Screen640, VerticalTextTurnsTheCellAQuarterLeft) {
    bgi::setcolor(14);
    bgi::settextjustify(bgi::LEFT_TEXT, bgi::TOP_TEXT);
    bgi::settextstyle(bgi::DEFAULT_FONT, bgi::VERT_DIR, 1);
    bgi::outtextxy(100, 50, full_block);
    EXPECT_EQ(painted_box(14), (Box{100, 35, 107, 50}));
}

// Registers three fonts and returns the number given to the complex font.
int register_complex() {
    bgi::registerbgifont(&bgi::gothic_font);
    bgi::registerbgifont(&bgi::sansserif_font);
    return bgi::registerbgifont(&bgi::complex_font);
}

// Font numbers start at 5 or more. Registering the same font again returns its number, and a
// different font gets another one. nullptr gives grInvalidFont, which graphresult then also
// reports.
TEST_F(Screen640, RegisteredFontsKeepTheirNumbers) {
    const int complex = register_complex();
    EXPECT_GE(complex, 5);
    EXPECT_EQ(bgi::registerbgifont(&bgi::complex_font), complex);
    EXPECT_NE(bgi::registerbgifont(&bgi::gothic_font), complex);
    EXPECT_EQ(bgi::registerbgifont(nullptr), bgi::grInvalidFont);
    EXPECT_EQ(bgi::graphresult(), bgi::grInvalidFont);
}

// An unregistered TRIPLEX gives grFontNotFound and 99 gives grInvalidFontNum. Either way the
// default size-1 style stays, so textheight is 8.
TEST_F(Screen640, UnknownFontsLeaveTheStyleAlone) {
    bgi::settextstyle(bgi::TRIPLEX_FONT, bgi::HORIZ_DIR, 4);
    EXPECT_EQ(bgi::graphresult(), bgi::grFontNotFound);
    bgi::settextstyle(99, bgi::HORIZ_DIR, 4);
    EXPECT_EQ(bgi::graphresult(), bgi::grInvalidFontNum);
    EXPECT_EQ(bgi::textheight("A"), 8);
}

// The title: complex font, size 5, centred on (471, 25), above the credit line at y = 65.
TEST_F(Screen640, TitleFitsItsArea) {
    // The title must lie between rows 5 and 50 and be 120 to 240 wide. Its centre must be within 3
    // pixels of 471 and 2 pixels of 25, and textwidth must be within 12 of the painted width.
    bgi::settextjustify(bgi::CENTER_TEXT, bgi::CENTER_TEXT);
    bgi::settextstyle(register_complex(), bgi::HORIZ_DIR, 5);
    bgi::setcolor(4);
    bgi::outtextxy(471, 25, "KESTAVO");
    const Box b = painted_box(4);
    EXPECT_GE(b.top, 5) << b;
    EXPECT_LE(b.bottom, 50) << b;
    EXPECT_LE(b.right - b.left + 1, 240) << b;
    EXPECT_GE(b.right - b.left + 1, 120) << b;
    EXPECT_LE(std::abs((b.left + b.right) / 2 - 471), 3) << b;
    EXPECT_LE(std::abs((b.top + b.bottom) / 2 - 25), 2) << b;
    EXPECT_LE(std::abs(bgi::textwidth("KESTAVO") - (b.right - b.left + 1)), 12);
}

struct StrokeCase {
    int horiz, vert;
};

// Capitals sit between the cap line and the baseline; the justification moves that box.
TEST_F(Screen640, StrokedTextFollowsJustification) {
    const StrokeCase cases[] = {{bgi::LEFT_TEXT, bgi::BOTTOM_TEXT},
                                {bgi::RIGHT_TEXT, bgi::TOP_TEXT},
                                {bgi::CENTER_TEXT, bgi::CENTER_TEXT}};
    const int font = register_complex();
    for (const StrokeCase& c : cases) {
        fill_screen(0);
        bgi::setcolor(15);
        bgi::settextjustify(c.horiz, c.vert);
        bgi::settextstyle(font, bgi::HORIZ_DIR, 4);
        bgi::outtextxy(300, 200, "HIT");
        const Box b = painted_box(15);
        const int w = bgi::textwidth("HIT"), h = bgi::textheight("HIT");
        // Expected left and top come from textwidth and textheight: CENTER subtracts half the
        // extent, and RIGHT or BOTTOM subtracts all of it.
        const int left = c.horiz == bgi::LEFT_TEXT     ? 300
                         : c.horiz == bgi::CENTER_TEXT ? 300 - w / 2
                                                       : 300 - w;
        const int top = c.vert == bgi::TOP_TEXT      ? 200
                        : c.vert == bgi::CENTER_TEXT ? 200 - h / 2
                                                     : 200 - h;
        // Top and bottom must match within one pixel. Horizontally the letters only need to stay
        // inside the computed span.
        EXPECT_NEAR(b.top, top, 1) << c.horiz << "/" << c.vert;
        EXPECT_NEAR(b.bottom, top + h, 1) << c.horiz << "/" << c.vert;
        EXPECT_GE(b.left, left) << c.horiz << "/" << c.vert;
        EXPECT_LE(b.right, left + w) << c.horiz << "/" << c.vert;
    }
}

} // namespace
