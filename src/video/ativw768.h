// ATI VGA Wonder, 1024 x 768 x 16 driver (ATIVW768.BGI): detection.
#pragma once
#include <cstdint>

namespace qv {

// 0 when the ATI BIOS offers its 1024x768 16-colour mode, otherwise negative.
int16_t detect_ATI_VGA_Wonder_768();

} // namespace qv
