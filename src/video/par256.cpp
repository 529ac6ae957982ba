#include "src/video/par256.h"

namespace qv {

int16_t paradise_test_memory() { return 0; }

int16_t detect_PARADISE_256() { return -11; }

} // namespace qv
