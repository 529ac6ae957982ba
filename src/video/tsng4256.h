// Tseng ET4000, 256-colour driver (TSNG4256.BGI): detection.
#pragma once
#include <cstdint>

namespace qv {

// 3 (640x480) on an ET4000, otherwise -11.
int16_t detect_TSENG4000_256();

} // namespace qv
