// Direct access to the DAC through its I/O ports.
#pragma once

namespace qv {

void register_setrgbpalette(int colornum, signed char* red, signed char* green, signed char* blue);
void register_getrgbpalette(int colornum, signed char* red, signed char* green, signed char* blue);

} // namespace qv
