#include "src/video/tsng3256.h"

namespace qv {

int16_t detect_TSENG3000_256() { return -11; }

} // namespace qv
