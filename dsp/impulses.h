// Clicks (ignition, static crashes, switching) taken out before the robust demodulator
// reads the tones: short bursts far above the signal's local level, replaced by the tone
// around them.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

namespace demod {

// The samples with each click blanked: a stretch from a sample far above the level on
// both sides of it (the onset of a stronger signal stands as high as what follows it) to
// the end of the click's ringing, filled with the tone that sounds either side. 8-bit
// unsigned samples (zero line 128) at `rate` Hz.
std::vector<uint8_t> without_impulses(std::span<const uint8_t> samples, double rate);

} // namespace demod
