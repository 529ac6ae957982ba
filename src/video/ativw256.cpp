#include "src/video/ativw256.h"

namespace qv {

int16_t detect_ATI_VGA_Wonder_256() { return -11; }

} // namespace qv
