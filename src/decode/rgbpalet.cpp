#include "src/decode/rgbpalet.h"

#include "platform/vga/vga.h"

namespace qv {

namespace {
constexpr uint16_t DAC_READ_INDEX = 0x3C7;
constexpr uint16_t DAC_WRITE_INDEX = 0x3C8;
constexpr uint16_t DAC_DATA = 0x3C9;
} // namespace

// The bytes go out as they are: the DAC itself keeps the low 6 bits.
void register_setrgbpalette(int colornum, signed char* red, signed char* green, signed char* blue) {
    vga::outportb(DAC_WRITE_INDEX, static_cast<uint8_t>(colornum));
    vga::outportb(DAC_DATA, static_cast<uint8_t>(*red));
    vga::outportb(DAC_DATA, static_cast<uint8_t>(*green));
    vga::outportb(DAC_DATA, static_cast<uint8_t>(*blue));
}

void register_getrgbpalette(int colornum, signed char* red, signed char* green, signed char* blue) {
    vga::outportb(DAC_READ_INDEX, static_cast<uint8_t>(colornum));
    *red = static_cast<signed char>(vga::inportb(DAC_DATA));
    *green = static_cast<signed char>(vga::inportb(DAC_DATA));
    *blue = static_cast<signed char>(vga::inportb(DAC_DATA));
}

} // namespace qv
