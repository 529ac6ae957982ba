/*
 * Gives mode 0 when the shared BIOS check passes and BIOS mode 65h is offered, otherwise negative.
 */
#include "src/video/ativw768.h"

#include "platform/graphics/graphics.h"
#include "src/video/ativw.h"

namespace qv {

int16_t detect_ATI_VGA_Wonder_768() {
    if (!ATI_VGA_Wonder_present()) return bgi::grError;
    return ATI_test_bios_mode(0x65) ? 0 : -1; // 1024x768, 16 colours
}

} // namespace qv
