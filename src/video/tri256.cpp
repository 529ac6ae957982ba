#include "src/video/tri256.h"

namespace qv {

int16_t trident_test_memory() { return 0; }

int16_t detect_TRIDENT_VGA() { return -11; }

} // namespace qv
