#include "src/decode/im_test.h"

#include "platform/graphics/graphics.h"
#include "src/ui/util.h"

namespace qv {

namespace {
// Sixteen 17-column bars across the picture window; each overwrites the last column
// of the one before it.
void window_bars(int first_entry, int entry_step) {
    for (int k = 0; k < 16; k++)
        solid_bar(343 + 16 * k, 101, 359 + 16 * k, 357, first_entry + entry_step * k);
}
} // namespace

int gray() {
    window_bars(16, 4);
    return 0;
}

int rainbow() {
    window_bars(0, 1);
    return 0;
}

int gray_pixels() {
    int color = 16;
    for (int r = 0; r < 128; r++) {
        const int y = 101 + 2 * r;
        for (int c = 0; c < 128; c++) {
            const int x = 343 + 2 * c;
            bgi::putpixel(x, y, color);
            bgi::putpixel(x + 1, y, color);
            bgi::putpixel(x, y + 1, color);
            bgi::putpixel(x + 1, y + 1, color);
            color += 4;
            if (color == 80) color = 16;
        }
        // one more step per row pair turns the stripes diagonal
        color += 4;
        if (color == 80) color = 16;
    }
    return 0;
}

int gray_vert() {
    for (int k = 0; k < 64; k++)
        solid_bar(201, 101 + 4 * k, 250, 105 + 4 * k, 16 + k);
    return 0;
}

int rainbow_vert() {
    for (int k = 0; k < 16; k++)
        solid_bar(252, 101 + 16 * k, 301, 117 + 16 * k, k);
    return 0;
}

} // namespace qv
