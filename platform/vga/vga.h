// The emulated display adapter: I/O ports (the DAC among them), the video BIOS,
// the VESA BIOS and the chip registers that the detection routines probe.
// QV_ADAPTER picks a profile; every probe answers from the same profile.
#pragma once
#include <cstddef>
#include <cstdint>

namespace vga {

// Port I/O. The DAC: a read index, a write index and a data port (red, green, blue,
// auto-incrementing); the hardware keeps the low 6 bits of each value.
uint8_t inportb(uint16_t port);
void outportb(uint16_t port, uint8_t value);

inline constexpr uint16_t DAC_PIXEL_MASK = 0x3C6;
inline constexpr uint16_t DAC_READ_INDEX = 0x3C7;
inline constexpr uint16_t DAC_WRITE_INDEX = 0x3C8;
inline constexpr uint16_t DAC_DATA = 0x3C9;

// Writes or reads count DAC entries from entry first on, through the ports; rgb holds red,
// green and blue per entry.
void write_dac(uint8_t first, const uint8_t* rgb, size_t count);
void read_dac(uint8_t first, uint8_t* rgb, size_t count);

// Loads the standard VGA default palette (256 entries) into the DAC, as a mode set does.
void load_default_palette();

// Sets a 256-colour graphics mode: a cleared width x height screen and the default palette.
void set_mode(int width, int height);

// Its first 16 entries: the EGA colours (6-bit red, green, blue).
extern const uint8_t ega_colours[16][3];

} // namespace vga
