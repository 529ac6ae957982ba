// ATI VGA Wonder: what the two ATI detection routines share.
#pragma once
#include <cstdint>

namespace qv {

// True when the video BIOS carries the ATI identification and the VGA Wonder product code.
bool ATI_VGA_Wonder_present();

// True when the ATI BIOS reports BIOS mode `mode` as available on this adapter.
bool ATI_test_bios_mode(uint8_t mode);

} // namespace qv
