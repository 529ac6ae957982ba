// The title screen, and the PCX toolkit state it sets up for the whole run.
#pragma once
#include <cstdint>

#include "platform/gxkit/gxkit.h"

namespace qv {

// Header of the last PCX file looked at: the title's, then those pcx_load reads.
extern gx::PCXHEADER header;
extern int16_t gx_type;       // display type of the title picture
extern uint8_t pcxpal[768];   // the title's palette, 6-bit red, green, blue
extern uint8_t buffer[10000]; // the toolkit's work area for the whole run

// Hands the toolkit its work area, then shows "title.PIX" in its own display mode until a
// key is pressed, and returns in text mode. Failures are printed; those before the mode
// switch end it at once, in the mode then in force and without waiting for a key.
int title1();

} // namespace qv
