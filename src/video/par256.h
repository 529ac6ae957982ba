// Paradise Super VGA, 256-colour driver (PAR256.BGI): detection.
#pragma once
#include <cstdint>

namespace qv {

// Video memory in units of 64 KB, as the Paradise BIOS reports it.
int16_t paradise_test_memory();

// Highest usable mode (1 640x400 .. 3 800x600), or -11 when the adapter is not a Paradise.
int16_t detect_PARADISE_256();

} // namespace qv
