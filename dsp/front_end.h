// The robust demodulator's front end: the band around the picture tones mixed down to
// 0 Hz, low-passed and decimated, so noise outside the band never reaches the
// demodulator.
#pragma once
#include <complex>
#include <cstdint>
#include <span>
#include <vector>

#include "dsp/mode.h"

namespace demod {

constexpr double centre_hz = dsp::bw8.centre_hz(); // mixed down to 0 Hz
// The narrow band the syncs are found in: centre_hz +- this.
constexpr double sync_cutoff_hz = 700;

// The band at 0 Hz, at `rate` (samples per second).
struct Baseband {
    double rate = 0;
    std::vector<std::complex<float>> z;
};

// `samples`: 8-bit unsigned (zero line 127.5) at `rate` Hz. The band passes centre_hz
// +- cutoff_hz (at most rate / 2 - centre_hz); the rate comes down towards 11025 Hz, by
// a whole factor, 1 below 22050 Hz. A signal mistuned by `shift_hz` is mixed down by as
// much more, so that its tones lie in the band as sent.
Baseband baseband(std::span<const uint8_t> samples, double rate, double cutoff_hz,
                  double shift_hz = 0);

} // namespace demod
