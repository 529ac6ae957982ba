// Tseng ET3000, 256-colour driver (TSNG3256.BGI): detection.
#pragma once
#include <cstdint>

namespace qv {

// 2 (640x480) on an ET3000 that is not an ET4000, otherwise -11.
int16_t detect_TSENG3000_256();

} // namespace qv
