/*
 * Reads the chip version and the memory-size code from two sequencer registers and maps the pair
 * to the driver's highest mode. A version of 0 or 1, or one above 15, counts as absent.
 */
#include "src/video/tri256.h"

#include "platform/graphics/graphics.h"
#include "platform/vga/adapter.h"

namespace qv {

namespace {

constexpr uint16_t SEQUENCER = 0x3C4;
constexpr uint8_t CHIP_VERSION = 0x0B, MEMORY_SIZE = 0x1F;

} // namespace

int16_t trident_test_memory() {
    return vga::read_register(SEQUENCER, MEMORY_SIZE) & 3;
}

int16_t detect_TRIDENT_VGA() {
    int16_t version = vga::read_register(SEQUENCER, CHIP_VERSION);
    if (version > 15) version = 0; // no Trident there: the bus floats
    if (version <= 1) return bgi::grError;
    int16_t memory = trident_test_memory();
    // Version 3 with code 1 gives mode 3; version 2 with code 2 gives mode 2, because modes 3 and
    // 4 need version 3.
    if (memory >= 2 && version >= 3) return 4;
    if (memory >= 1 && version >= 3) return 3;
    if (memory >= 1 && version >= 2) return 2;
    return 1;
}

} // namespace qv
