// The VGA DAC: 256 entries of red, green and blue, 6 bits each, reached through an index
// port for reading, one for writing and a data port that steps through the three
// components and then on to the next entry.
#include <cstdint>

#include "platform/vga/ports.h"
#include "platform/vga/vga.h"

namespace vga {
namespace {

struct Cursor {
    uint8_t index = 0;
    uint8_t component = 0; // 0 red, 1 green, 2 blue

    void advance() {
        if (++component == 3) {
            component = 0;
            ++index; // wraps from 255 to 0, as the hardware does
        }
    }
};

struct DacPorts {
    Cursor read_cursor, write_cursor;
    bool reading = false; // which index port was written last (the state port tells)
};
DacPorts dac_ports;

} // namespace

namespace ports {

uint8_t dac_in(uint16_t port) {
    switch (port) {
    case DAC_READ_INDEX:
        return dac_ports.reading ? 0x03 : 0x00; // DAC state
    case DAC_WRITE_INDEX:
        return dac_ports.write_cursor.index;
    case DAC_DATA: {
        Cursor& at = dac_ports.read_cursor;
        uint8_t value = screen().dac[at.index][at.component];
        at.advance();
        return value;
    }
    default:
        return 0xFF; // pixel mask: all planes shown
    }
}

void dac_out(uint16_t port, uint8_t value) {
    switch (port) {
    case DAC_READ_INDEX:
        dac_ports.read_cursor = {value, 0};
        dac_ports.reading = true;
        break;
    case DAC_WRITE_INDEX:
        dac_ports.write_cursor = {value, 0};
        dac_ports.reading = false;
        break;
    case DAC_DATA: {
        Cursor& at = dac_ports.write_cursor;
        screen().dac[at.index][at.component] = value & 0x3F;
        at.advance();
        screen().changed = true;
        break;
    }
    default:
        break; // the pixel mask stays all ones
    }
}

void reset_dac() {
    dac_ports = DacPorts{};
}

} // namespace ports

void write_dac(uint8_t first, const uint8_t* rgb, size_t count) {
    outportb(DAC_WRITE_INDEX, first);
    for (size_t i = 0; i < 3 * count; ++i)
        outportb(DAC_DATA, rgb[i]);
}

void read_dac(uint8_t first, uint8_t* rgb, size_t count) {
    outportb(DAC_READ_INDEX, first);
    for (size_t i = 0; i < 3 * count; ++i)
        rgb[i] = inportb(DAC_DATA);
}

const uint8_t ega_colours[16][3] = {{0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},
                                    {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},
                                    {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
                                    {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};

// The mode 13h palette: the 16 EGA colours, 16 grays, then 24 hues at three
// saturations in each of three brightnesses, and 8 blacks.
host::Palette default_palette() {
    static const uint8_t grays[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
    // Per brightness, per saturation: the five steps from the weakest to the full component.
    static const uint8_t steps[3][3][5] = {
        {{0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63}},
        {{0, 7, 14, 21, 28}, {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28}},
        {{0, 4, 8, 12, 16}, {8, 10, 12, 14, 16}, {11, 12, 13, 15, 16}}};
    // Which of weakest, rising, falling, full each of red, green, blue takes, per sixth.
    static const int pattern[6][3] = {{1, 0, 3}, {3, 0, 2}, {3, 1, 0},
                                      {2, 3, 0}, {0, 3, 1}, {0, 2, 3}};
    host::Palette dac{};
    for (int k = 0; k < 16; ++k)
        dac[k] = {ega_colours[k][0], ega_colours[k][1], ega_colours[k][2]};
    for (int k = 0; k < 16; ++k)
        dac[16 + k] = {grays[k], grays[k], grays[k]};
    int entry = 32;
    for (const auto& brightness : steps)
        for (const auto& s : brightness)
            for (int hue = 0; hue < 24; ++hue) {
                // Around the wheel blue, magenta, red, yellow, green, cyan: in each sixth one
                // component rises or falls by one step while the others stay put.
                const int sixth = hue / 4, pos = hue % 4;
                const int rising = s[pos], falling = s[4 - pos], lo = s[0], hi = s[4];
                const int pick[4] = {lo, rising, falling, hi};
                dac[static_cast<size_t>(entry++)] = {static_cast<uint8_t>(pick[pattern[sixth][0]]),
                                                     static_cast<uint8_t>(pick[pattern[sixth][1]]),
                                                     static_cast<uint8_t>(pick[pattern[sixth][2]])};
            }
    return dac; // the 8 blacks are left as they start
}

void load_default_palette() {
    screen().dac = default_palette();
    screen().changed = true;
}

} // namespace vga
