// The machine as a whole.
#pragma once

namespace platform {

// Power-on: every device (the adapter, the keyboard, the sound card's driver), the DOS
// layer, the graphics library and the PCX toolkit back in their first state, and the host
// reset. Tests call it before each case; nothing else resets by hand.
void reset();

} // namespace platform
