/*
 * Relies on the graphics library's own hardware probe and accepts only its MCGA or VGA answer, as
 * mode 0.
 */
#include "src/video/mcvga256.h"

#include "platform/graphics/graphics.h"

namespace qv {

int detected_graph_driver() {
    int driver = bgi::DETECT, mode = 0;
    bgi::detectgraph(&driver, &mode);
    return driver;
}

int16_t detect_MCGA_VGA_256() {
    int driver = detected_graph_driver();
    return driver == bgi::MCGA || driver == bgi::VGA ? 0 : bgi::grError;
}

} // namespace qv
