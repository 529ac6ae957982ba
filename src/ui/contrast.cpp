#include "src/ui/contrast.h"

#include <cstdio>

#include "platform/graphics/graphics.h"
#include "src/qv.h"

namespace qv {

namespace {

// Row b of the parameter panel: clear the box, then the label and the value in yellow.
void readout(int b, const char* label, int value) {
    std::snprintf(buf, sizeof buf, "%6.d", value);
    bgi::setfillstyle(bgi::SOLID_FILL, BLACK);
    bgi::bar(100, b - 10, 230, b);
    bgi::setcolor(YELLOW);
    bgi::outtextxy(100, b, label);
    bgi::outtextxy(150, b, buf);
}

} // namespace

void sync_readout() { readout(30, "SYNC   <       Hz      ", sync); }
void black_readout() { readout(50, "BLACK          Hz      ", black); }
void contrast_readout() { readout(70, "CONTRAST       Hz Steps", increment); }

int sync_higher() {
    sync += 50;
    if (sync >= 1500) sync = 1500;
    sync_readout();
    return 0;
}

int sync_lower() {
    sync -= 50;
    if (sync <= 1000) sync = 1000;
    sync_readout();
    return 0;
}

int bright_higher() {
    black += 50;
    if (black >= 1600) black = 1600;
    black_readout();
    return 0;
}

int bright_lower() {
    black -= 50;
    if (black <= 1200) black = 1200;
    black_readout();
    return 0;
}

int contrast_higher() {
    const int limit = 17;
    increment += 1;
    if (increment >= limit) increment = limit;
    contrast_readout();
    return 0;
}

int contrast_lower() {
    const int limit = 2;
    increment -= 1;
    if (increment <= limit) increment = limit;
    contrast_readout();
    return 0;
}

bool parameter_key(int key) {
    static int (*const routines[6])() = {sync_higher, sync_lower, bright_higher,
                                        bright_lower, contrast_higher, contrast_lower};
    if (key < KEY_ALT_F1 || key > KEY_ALT_F6) return false;
    DONE = 0;
    routines[key - KEY_ALT_F1]();
    return true;
}

} // namespace qv
