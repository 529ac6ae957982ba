// ATI VGA Wonder: the BIOS mode query shared by the two ATI detection routines.
#pragma once
#include <cstdint>

namespace qv {

// True when the ATI BIOS reports BIOS mode `mode` as available on this adapter.
bool ATI_test_bios_mode(uint8_t mode);

} // namespace qv
