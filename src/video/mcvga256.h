// Standard MCGA and VGA drivers: detection.
#pragma once
#include <cstdint>

namespace qv {

// The driver code the graphics library's own hardware detection reports.
int detected_graph_driver();

// 0 when the graphics library detects an MCGA or a VGA, otherwise -11.
int16_t detect_MCGA_VGA_256();

} // namespace qv
