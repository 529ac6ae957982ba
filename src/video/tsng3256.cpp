#include "src/video/tsng3256.h"

#include "platform/graphics/graphics.h"
#include "platform/vga/vga.h"
#include "src/video/mcvga256.h"
#include "src/video/tsng4256.h"

namespace qv {

namespace {

constexpr uint16_t SEGMENT_SELECT = 0x3CD;

uint8_t read_segment_select() {
    return vga::inportb(SEGMENT_SELECT);
}
void write_segment_select(uint8_t v) {
    vga::outportb(SEGMENT_SELECT, v);
}

} // namespace

int16_t detect_TSENG3000_256() {
    if (detected_graph_driver() != bgi::VGA) return bgi::grError;
    // An ET4000 has the ET3000's segment select too: it is left to its own driver.
    if (detect_TSENG4000_256() != bgi::grError) return bgi::grError;
    if (!tseng_register_keeps(read_segment_select, write_segment_select)) return bgi::grError;
    return 2;
}

} // namespace qv
