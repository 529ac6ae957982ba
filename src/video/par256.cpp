/*
 * Detects the adapter by two checks: the text WESTERN somewhere in the first 201 bytes at segment
 * C000h, and graphics controller register 09h reading zero. A BIOS memory query then picks the
 * highest mode.
 */
#include "src/video/par256.h"

#include <string_view>

#include "platform/graphics/graphics.h"
#include "platform/vga/adapter.h"

namespace qv {

namespace {

constexpr uint16_t GRAPHICS_CONTROLLER = 0x3CE;
constexpr uint8_t PR0A = 0x09; // Paradise bank register A
constexpr int BIOS_TEXT_SPAN = 201;

bool western_in_bios() {
    char start[BIOS_TEXT_SPAN];
    for (int i = 0; i < BIOS_TEXT_SPAN; ++i)
        start[i] = char(vga::peekb(0xC000, uint16_t(i)));
    return std::string_view(start, BIOS_TEXT_SPAN).find("WESTERN") != std::string_view::npos;
}

} // namespace

int16_t paradise_test_memory() {
    vga::Regs regs;
    regs.ax = 0x007F;
    regs.bx = 0x0A00;
    vga::int10(regs);
    // The count comes back in CH, the high byte of CX.
    return int16_t(regs.cx >> 8);
}

int16_t detect_PARADISE_256() {
    if (!western_in_bios() || vga::read_register(GRAPHICS_CONTROLLER, PR0A) != 0)
        return bgi::grError;
    int16_t memory = paradise_test_memory();
    // 8 or more gives mode 3, 5 to 7 gives mode 2, and anything lower, including 0, gives mode 1.
    if (memory >= 8) return 3; // 512 KB: up to 800x600
    if (memory >= 5) return 2;
    return 1;
}

} // namespace qv
