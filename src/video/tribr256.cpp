#include "src/video/tribr256.h"

#include "src/video/tri256.h"

namespace qv {

// The 8800BR keeps its memory size in the same register as the later chips.
int16_t tridentbr_test_memory() {
    return trident_test_memory();
}

int16_t detect_TRIDENTBR_VGA() {
    return tridentbr_test_memory() >= 1 ? 2 : 1;
}

} // namespace qv
