/*
 * Sets and reads one VGA DAC palette entry through the I/O ports. The entry number goes to the
 * write or read index port, then three data-port accesses carry red, green and blue in that order.
 */
#include "src/decode/rgbpalet.h"

#include "platform/vga/vga.h"

namespace qv {

// The bytes go out as they are: the DAC itself keeps the low 6 bits.
void register_setrgbpalette(int colornum, signed char* red, signed char* green, signed char* blue) {
    // The DAC moves to the next component after each data access, so the three transfers must
    // follow the index at once and in red, green, blue order.
    vga::outportb(vga::DAC_WRITE_INDEX, static_cast<uint8_t>(colornum));
    vga::outportb(vga::DAC_DATA, static_cast<uint8_t>(*red));
    vga::outportb(vga::DAC_DATA, static_cast<uint8_t>(*green));
    vga::outportb(vga::DAC_DATA, static_cast<uint8_t>(*blue));
}

void register_getrgbpalette(int colornum, signed char* red, signed char* green, signed char* blue) {
    vga::outportb(vga::DAC_READ_INDEX, static_cast<uint8_t>(colornum));
    *red = static_cast<signed char>(vga::inportb(vga::DAC_DATA));
    *green = static_cast<signed char>(vga::inportb(vga::DAC_DATA));
    *blue = static_cast<signed char>(vga::inportb(vga::DAC_DATA));
}

} // namespace qv
