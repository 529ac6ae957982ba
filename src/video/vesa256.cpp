#include "src/video/vesa256.h"

namespace qv {

mode_info_rec mode_info[5] = {{0x100, false, false}, {0x101, false, false}, {0x103, false, false}, {0x105, false, false}, {0x107, false, false}};
uint8_t VESA_buffer[256];

int16_t detect_VESA_256() { return -11; }

} // namespace qv
