// The devices behind the adapter's ports, as the port table reaches them.
#pragma once
#include <cstdint>

namespace vga::ports {

// The DAC: pixel mask, read index (reads the DAC state), write index, data.
uint8_t dac_in(uint16_t port);
void dac_out(uint16_t port, uint8_t value);
void reset_dac();

// The indexed chip registers: sequencer 3C4h/3C5h, graphics controller 3CEh/3CFh,
// CRTC 3D4h/3D5h (even port: index, odd port: data).
uint8_t registers_in(uint16_t port);
void registers_out(uint16_t port, uint8_t value);

// The Tseng segment-select port 3CDh: present on Tseng chips only, floating elsewhere.
uint8_t segment_select_in(uint16_t port);
void segment_select_out(uint16_t port, uint8_t value);

} // namespace vga::ports
