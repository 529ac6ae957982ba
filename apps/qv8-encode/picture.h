// Reading PNG, PCX and PGM pictures as 8-bit luminance.
#pragma once
#include <string>

#include "dsp/signal.h"

namespace encoder {

// Reads the picture by its contents (PNG signature, PCX manufacturer byte, PGM magic).
// On failure returns false with a reason in error.
bool read_picture(const std::string& path, Gray& picture, std::string& error);

} // namespace encoder
