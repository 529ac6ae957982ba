#include "src/video/tribr256.h"

namespace qv {

int16_t tridentbr_test_memory() { return 0; }

int16_t detect_TRIDENTBR_VGA() { return -11; }

} // namespace qv
