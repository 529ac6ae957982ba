/*
 * Accepts the adapter when the library reports a VGA and a read/write register keeps two test
 * patterns. The same check, given other accessors, serves a second detector in this family.
 */
#include "src/video/tsng4256.h"

#include "platform/graphics/graphics.h"
#include "platform/vga/adapter.h"
#include "src/video/mcvga256.h"

namespace qv {

namespace {

constexpr uint16_t CRTC = 0x3D4;
constexpr uint8_t ET4000_EXTENDED_START = 0x33;

uint8_t read_extended_start() {
    return vga::read_register(CRTC, ET4000_EXTENDED_START);
}
void write_extended_start(uint8_t v) {
    vga::write_register(CRTC, ET4000_EXTENDED_START, v);
}

} // namespace

bool tseng_register_keeps(uint8_t (*read)(), void (*write)(uint8_t)) {
    uint8_t saved = read();
    // 0Ah and 05h complement each other in the low four bits, so a register that holds a constant
    // or ties bits together fails one of the two reads.
    write(0x0A);
    bool keeps = read() == 0x0A;
    write(0x05);
    keeps = keeps && read() == 0x05;
    write(saved);
    return keeps;
}

int16_t detect_TSENG4000_256() {
    if (detected_graph_driver() != bgi::VGA) return bgi::grError;
    if (!tseng_register_keeps(read_extended_start, write_extended_start)) return bgi::grError;
    return 3;
}

} // namespace qv
