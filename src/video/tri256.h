// Trident 8800CS/8900, 256-colour driver (TRI256.BGI): detection.
#pragma once
#include <cstdint>

namespace qv {

// The chip's two-bit memory-size code (0 256 KB, 1 512 KB, 2 768 KB, 3 1 MB).
int16_t trident_test_memory();

// Highest usable mode (1 640x400 .. 4 1024x768), or -11 when the adapter is not a Trident.
int16_t detect_TRIDENT_VGA();

} // namespace qv
