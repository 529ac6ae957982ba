#include "src/video/ativw.h"

namespace qv {

bool ATI_test_bios_mode(uint8_t mode) { return false; }

} // namespace qv
