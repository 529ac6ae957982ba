#include "src/video/mcvga256.h"

namespace qv {

int16_t detect_MCGA_VGA_256() { return -11; }

} // namespace qv
