#include "src/video/ativw768.h"

namespace qv {

int16_t detect_ATI_VGA_Wonder_768() { return -11; }

} // namespace qv
