#include "src/video/ativw.h"

#include "platform/vga/adapter.h"

namespace qv {

namespace {

constexpr uint16_t BIOS_SEGMENT = 0xC000;

bool bios_text_at(uint16_t offset, const char* text) {
    for (; *text; ++text, ++offset)
        if (vga::peekb(BIOS_SEGMENT, offset) != uint8_t(*text)) return false;
    return true;
}

} // namespace

bool ATI_VGA_Wonder_present() {
    return bios_text_at(0x31, "761295520") && bios_text_at(0x40, "31");
}

bool ATI_test_bios_mode(uint8_t mode) {
    // The BIOS points BP at the mode's parameter table, or leaves it alone.
    vga::Regs regs;
    regs.ax = uint16_t(0x1200 | mode);
    regs.bx = 0x5506;
    regs.bp = 0xFFFF;
    vga::int10(regs);
    return regs.bp != 0xFFFF;
}

} // namespace qv
