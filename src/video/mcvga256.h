// Standard MCGA and VGA drivers: detection.
#pragma once
#include <cstdint>

namespace qv {

// 0 when the graphics library detects an MCGA or a VGA, otherwise negative.
int16_t detect_MCGA_VGA_256();

} // namespace qv
