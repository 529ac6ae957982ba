#include "src/video/tsng4256.h"

namespace qv {

int16_t detect_TSENG4000_256() { return -11; }

} // namespace qv
