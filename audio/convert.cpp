/*
 * Turns float and 16-bit samples into the decoder's unsigned 8-bit levels, and names the raw input
 * formats.
 */
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "audio/audio_input.h"

namespace audio_input {

uint8_t sample_from_float(float v) {
    if (!(v == v)) return 128; // NaN carries no level
    // 0.5 gives 64, stored as 192; 1.0 rounds to 128, clips to 127 and is stored as 255.
    const double level = std::clamp(std::round(double(v) * 128.0), -128.0, 127.0);
    return uint8_t(int(level) + 128);
}

uint8_t sample_from_s16(int16_t v) {
    return sample_from_float(float(v) / 32768.0f);
}

RawFormat raw_format_named(const std::string& name) {
    if (name == "u8") return RawFormat::u8;
    if (name == "s16le") return RawFormat::s16le;
    return RawFormat::none;
}

} // namespace audio_input
