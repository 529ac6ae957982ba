// ATI VGA Wonder, 256-colour driver (ATIVW256.BGI): detection.
#pragma once
#include <cstdint>

namespace qv {

// Highest usable mode (0 320x200 .. 4 1024x768), or negative when the adapter is not an ATI.
int16_t detect_ATI_VGA_Wonder_256();

} // namespace qv
