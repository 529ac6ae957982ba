// Trident 8800BR, 256-colour driver (TRBR256.BGI): detection.
#pragma once
#include <cstdint>

namespace qv {

// The chip's two-bit memory-size code.
int16_t tridentbr_test_memory();

// 2 with at least 512 KB, else 1; the adapter always counts as present.
int16_t detect_TRIDENTBR_VGA();

} // namespace qv
