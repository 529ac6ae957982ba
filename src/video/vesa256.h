// VESA Super VGA, 256-colour driver (VESA256.BGI): detection.
#pragma once
#include <cstdint>

namespace qv {

// One candidate mode of the driver and what the VESA BIOS said of it.
struct mode_info_rec {
    uint16_t mode_number;
    bool mode_works; // listed by the BIOS and fit for the driver
    bool read_ok;    // the BIOS answered the mode-information call
};

// The driver's modes in its own order: 640x400, 640x480, 800x600, 1024x768, 1280x1024.
extern mode_info_rec mode_info[5];

// Both VESA information blocks are read into this buffer in turn.
extern uint8_t VESA_buffer[256];

// Highest index of a qualifying mode in mode_info, or -11 (no VESA BIOS, or no mode fits).
int16_t detect_VESA_256();

} // namespace qv
