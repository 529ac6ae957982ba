#include "src/ui/contrast.h"

#include <cstdio>

#include "platform/graphics/graphics.h"
#include "src/qv.h"
#include "src/ui/util.h"

namespace qv {

namespace {

// Row b of the parameter panel: clear the box, then the label and the value in yellow.
void readout(int b, const char* label, int value) {
    std::snprintf(buf, sizeof buf, "%6.d", value);
    solid_bar(100, b - 10, 230, b, BLACK);
    bgi::setcolor(YELLOW);
    bgi::outtextxy(100, b, label);
    bgi::outtextxy(150, b, buf);
}

} // namespace

void sync_readout() {
    readout(30, "SYNC   <       Hz      ", sync);
}
void black_readout() {
    readout(50, "BLACK          Hz      ", black);
}
void contrast_readout() {
    readout(70, "CONTRAST       Hz Steps", increment);
}

// Moves a parameter by step and holds it at the limit it reaches or passes.
static void step_to_limit(int16_t& parameter, int step, int limit) {
    parameter = int16_t(parameter + step);
    if (step > 0 ? parameter >= limit : parameter <= limit) parameter = int16_t(limit);
}

int sync_higher() {
    step_to_limit(sync, 50, 1500);
    sync_readout();
    return 0;
}

int sync_lower() {
    step_to_limit(sync, -50, 1000);
    sync_readout();
    return 0;
}

int bright_higher() {
    step_to_limit(black, 50, 1600);
    black_readout();
    return 0;
}

int bright_lower() {
    step_to_limit(black, -50, 1200);
    black_readout();
    return 0;
}

int contrast_higher() {
    step_to_limit(increment, 1, 17);
    contrast_readout();
    return 0;
}

int contrast_lower() {
    step_to_limit(increment, -1, 2);
    contrast_readout();
    return 0;
}

bool parameter_key(int key) {
    static int (*const routines[6])() = {sync_higher,  sync_lower,      bright_higher,
                                         bright_lower, contrast_higher, contrast_lower};
    if (key < KEY_ALT_F1 || key > KEY_ALT_F6) return false;
    DONE = 0;
    routines[key - KEY_ALT_F1]();
    return true;
}

} // namespace qv
