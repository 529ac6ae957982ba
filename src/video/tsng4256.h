// Tseng ET4000, 256-colour driver (TSNG4256.BGI): detection.
#pragma once
#include <cstdint>

namespace qv {

// Whether a register keeps two test values written to it. Its old value is put back.
bool tseng_register_keeps(uint8_t (*read)(), void (*write)(uint8_t));

// 3 (640x480) on a VGA whose ET4000 register 33h keeps what is written, otherwise -11.
int16_t detect_TSENG4000_256();

} // namespace qv
