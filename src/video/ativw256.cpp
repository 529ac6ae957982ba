#include "src/video/ativw256.h"

#include "platform/graphics/graphics.h"
#include "src/video/ativw.h"

namespace qv {

int16_t detect_ATI_VGA_Wonder_256() {
    if (!ATI_VGA_Wonder_present()) return bgi::grError;
    // The driver's modes 0..4 and the ATI BIOS modes behind them.
    static const uint8_t bios_mode[5] = {0x13, 0x61, 0x62, 0x63, 0x64};
    int16_t mode = 4;
    while (mode >= 0 && !ATI_test_bios_mode(bios_mode[mode]))
        --mode;
    return mode; // -1: an ATI without any 256-colour mode
}

} // namespace qv
