// Drawing primitives: inclusive corners, the fill colour, Bresenham lines, clipping.
#include <climits>

#include "platform/vga/vga.h"
#include "tests/unit/graphics_fixture.h"

namespace {

using namespace graphics_test;
using graphics_test::Box;

bool inside(const Box& b, int x, int y) {
    return x >= std::min(b.left, b.right) && x <= std::max(b.left, b.right) &&
           y >= std::min(b.top, b.bottom) && y <= std::max(b.top, b.bottom);
}

bool on_frame(const Box& b, int x, int y) {
    return inside(b, x, y) && (x == b.left || x == b.right || y == b.top || y == b.bottom);
}

const Box boxes[] = {
    {10, 20, 30, 40},     // ordinary
    {30, 40, 10, 20},     // corners swapped
    {50, 60, 50, 60},     // one pixel
    {100, 5, 200, 5},     // one row
    {-5, -5, 5, 5},       // clipped top left
    {630, 470, 700, 500}, // clipped bottom right
    {-10, -10, 700, 500}, // larger than the screen
};

// A rectangle is drawn in the drawing colour, a bar filled with the fill colour only.
struct Primitive {
    const char* name;
    void (*draw)(int, int, int, int);
    uint8_t value;
    bool (*covers)(const Box&, int, int);
};

TEST_F(Screen640, RectangleAndBarIncludeBothCorners) {
    const Primitive primitives[] = {{"rectangle", bgi::rectangle, 4, on_frame},
                                    {"bar", bgi::bar, 2, inside}};
    for (const Primitive& p : primitives)
        for (const Box& b : boxes) {
            fill_screen(9);
            bgi::setcolor(4);
            bgi::setfillstyle(bgi::SOLID_FILL, 2);
            p.draw(b.left, b.top, b.right, b.bottom);
            EXPECT_EQ(mismatches([&](int x, int y) { return p.covers(b, x, y) ? p.value : 9; }), "")
                << p.name << " " << b;
        }
}

TEST_F(Screen640, EmptyFillClearsToColourZero) {
    fill_screen(9);
    bgi::setfillstyle(bgi::EMPTY_FILL, 2);
    bgi::bar(1, 398, 638, 478);
    EXPECT_EQ(mismatches([](int x, int y) {
                  return inside({1, 398, 638, 478}, x, y) ? 0 : 9;
              }),
              "");
}

TEST_F(Screen640, UnknownFillPatternIsRefused) {
    bgi::setfillstyle(bgi::SOLID_FILL, 3);
    bgi::setfillstyle(7, 5);
    EXPECT_EQ(bgi::graphresult(), bgi::grError);
    bgi::bar(0, 0, 0, 0);
    EXPECT_EQ(pixel(0, 0), 3);
}

struct LineCase {
    int x1, y1, x2, y2;
};

// Every line covers its end points, one pixel per step of the longer axis, each pixel
// touching the one before, and stays on the screen.
TEST_F(Screen640, LinesAreConnectedAndIncludeBothEnds) {
    const LineCase cases[] = {
        {5, 5, 5, 5},   {0, 0, 639, 0}, {251, 100, 251, 358}, {0, 0, 10, 10},   {10, 10, 0, 0},
        {3, 7, 40, 19}, {40, 19, 3, 7}, {600, 20, 590, 300},  {0, 479, 639, 0}, {-20, 100, 50, 90}};
    for (const LineCase& c : cases) {
        fill_screen(0);
        bgi::setcolor(14);
        bgi::line(c.x1, c.y1, c.x2, c.y2);
        const int steps = std::max(std::abs(c.x2 - c.x1), std::abs(c.y2 - c.y1));
        int count = 0;
        const auto& s = vga::screen();
        for (int k = 0; k < s.width * s.height; ++k)
            count += s.pixels[static_cast<size_t>(k)] == 14;
        const bool clipped = c.x1 < 0;
        if (!clipped) {
            EXPECT_EQ(count, steps + 1) << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
            EXPECT_EQ(pixel(c.x1, c.y1), 14);
        }
        EXPECT_EQ(pixel(c.x2, c.y2), 14);
        // connected: each painted pixel but the ends has a painted neighbour on both sides
        // of the major axis, so walking the major axis never skips.
        const bool x_major = std::abs(c.x2 - c.x1) >= std::abs(c.y2 - c.y1);
        const Box b = painted_box(14);
        if (x_major)
            EXPECT_EQ(count, b.right - b.left + 1);
        else
            EXPECT_EQ(count, b.bottom - b.top + 1);
    }
}

TEST_F(Screen640, DiagonalHitsEveryDiagonalPixel) {
    bgi::setcolor(1);
    bgi::line(0, 0, 9, 9);
    EXPECT_EQ(mismatches([](int x, int y) { return x == y && x <= 9 ? 1 : 0; }), "");
}

TEST_F(Screen640, FarOffLinesAreClippedWithoutWalkingThem) {
    bgi::setcolor(7);
    bgi::line(INT_MIN, 240, INT_MAX, 240);
    bgi::line(INT_MIN, INT_MIN, INT_MAX, INT_MAX);
    bgi::line(-5, INT_MIN, -5, INT_MAX);
    bgi::rectangle(INT_MIN, INT_MIN, INT_MAX, INT_MAX);
    for (int x = 0; x < 640; ++x)
        EXPECT_EQ(pixel(x, 240), 7) << x;
    EXPECT_EQ(pixel(100, 100), 7); // the diagonal crosses the screen from corner to corner
}

TEST_F(Screen640, PixelsOutsideTheScreenAreIgnored) {
    bgi::putpixel(-1, 0, 5);
    bgi::putpixel(640, 0, 5);
    bgi::putpixel(0, 480, 5);
    bgi::putpixel(639, 479, 5);
    EXPECT_EQ(mismatches([](int x, int y) { return x == 639 && y == 479 ? 5 : 0; }), "");
    EXPECT_EQ(bgi::getpixel(-1, 0), 0u);
    EXPECT_EQ(bgi::getpixel(639, 479), 5u);
}

TEST_F(Screen640, DrawingInTextModeDoesNothing) {
    bgi::restorecrtmode();
    EXPECT_EQ(vga::screen().width, 0);
    bgi::setcolor(4);
    bgi::cleardevice();
    bgi::line(0, 0, 10, 10);
    bgi::bar(0, 0, 10, 10);
    bgi::outtextxy(0, 0, "text");
    bgi::putpixel(0, 0, 1);
    EXPECT_TRUE(vga::screen().pixels.empty());
}

} // namespace
