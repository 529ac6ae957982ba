// Steady carriers in the picture band (a station's idle carrier, a heterodyne) found and
// taken out before the robust demodulator reads the tones.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

namespace demod {

// The frequencies of the steady tones between 1000 and 2600 Hz, strongest first: carriers,
// or a picture's flat area as long as the picture (which the syncs interrupt).
// 8-bit unsigned samples at `rate` Hz.
std::vector<double> steady_tones(std::span<const uint8_t> samples, double rate);

// The samples with the carriers at `hz` removed by a tone tracker (a notch a few hertz
// wide that follows each carrier's level and phase).
std::vector<uint8_t> without_carriers(std::span<const uint8_t> samples, double rate,
                                      const std::vector<double>& hz);

} // namespace demod
