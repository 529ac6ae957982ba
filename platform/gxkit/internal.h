// State and helpers shared by the toolkit's reading, writing and display parts.
#pragma once
#include <cstdint>

#include "platform/gxkit/gxkit.h"

namespace gx::detail {

// The work area handed over by gxSetBuffer; file data passes through it.
struct WorkArea {
    uint8_t* data = nullptr;
    unsigned size = 0;
};
const WorkArea& work_area();

// The display type chosen by gxSetDisplay, or nullptr.
const DisplayType* selected_display();

// Checks that a call may touch the screen: work area, selected display, page 0, and the
// screen in that display's mode. 0, or the code to answer.
int check_screen_access(int page);

// Header fields in file order, little-endian, as the 128 bytes hold them.
void decode_header(const uint8_t bytes[128], PCXHEADER* header);
void encode_header(const PCXHEADER& header, uint8_t bytes[128]);

} // namespace gx::detail
