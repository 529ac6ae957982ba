// The emulated VGA: its screen memory in the current mode, the DAC and the I/O ports.
// The adapter owns this state; the host is only shown finished frames (refresh).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/host/host.h"

namespace vga {

// The current mode's indexed screen memory and the DAC. width == 0 means text mode.
struct Screen {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels; // width * height palette entries, row by row
    host::Palette dac{};         // red, green, blue; 6-bit values
    bool changed = false;        // since the host was last shown it
};
namespace detail {
extern Screen the_screen;
}
// Inline: the graphics library reaches the screen on every pixel it draws.
inline Screen& screen() {
    return detail::the_screen;
}

// The one mode set: a width x height 256-colour graphics mode (screen cleared to 0, the
// standard default palette loaded, as the hardware does), or 0 x 0 for text mode (the DAC
// is left alone).
void set_mode(int width, int height);

// The screen as a frame for the host, and a screenshot of it.
host::Frame frame();
bool write_png(const std::string& path);

// Shows the host the screen when it changed, at most 60 times a second. Called while the
// program looks at the keyboard.
void refresh();

// Power-on: text mode, a black DAC, the ports' registers reset, the default (VESA) profile.
void reset();

// Port I/O through the port table; ports no device answers float (read all ones).
uint8_t inportb(uint16_t port);
void outportb(uint16_t port, uint8_t value);

// The DAC: a read index, a write index and a data port (red, green, blue,
// auto-incrementing); the hardware keeps the low 6 bits of each value.
inline constexpr uint16_t DAC_PIXEL_MASK = 0x3C6;
inline constexpr uint16_t DAC_READ_INDEX = 0x3C7;
inline constexpr uint16_t DAC_WRITE_INDEX = 0x3C8;
inline constexpr uint16_t DAC_DATA = 0x3C9;

// Writes or reads count DAC entries from entry first on, through the ports; rgb holds red,
// green and blue per entry.
void write_dac(uint8_t first, const uint8_t* rgb, size_t count);
void read_dac(uint8_t first, uint8_t* rgb, size_t count);

// The standard VGA default palette (256 entries), and loading it into the DAC, as a mode
// set does.
host::Palette default_palette();
void load_default_palette();

// Its first 16 entries: the EGA colours (6-bit red, green, blue).
extern const uint8_t ega_colours[16][3];

} // namespace vga
