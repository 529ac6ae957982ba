/*
 * Mixes 8-bit samples so that the picture band's centre, moved by shift_hz, sits at 0 Hz, then
 * low-passes and decimates them by a whole factor.
 */
#include "dsp/front_end.h"

#include <algorithm>

#include "dsp/decimate.h"
#include "dsp/fir.h"
#include "dsp/oscillator.h"

namespace demod {
namespace {

constexpr double filter_seconds = 0.005;
constexpr double work_rate = 11025; // decimate towards this: well above the 2450 Hz band top

} // namespace

Baseband baseband(std::span<const uint8_t> samples, double rate, double cutoff_hz,
                  double shift_hz) {
    // A whole factor: 44100 Hz gives 4, and any rate under 22050 Hz gives 1.
    const size_t decimation = std::max<size_t>(1, size_t(rate / work_rate));
    std::vector<std::complex<float>> mixed(samples.size());
    dsp::Phasor<double> down(-(centre_hz + shift_hz), rate);
    for (size_t n = 0; n < samples.size(); ++n) {
        // Subtracting 127.5 centres the unsigned samples on zero before mixing.
        mixed[n] = std::complex<float>(down.mix(samples[n] - 127.5));
        if (n % dsp::level_steps == 0) down.keep_level();
    }
    return {rate / double(decimation),
            dsp::decimate(mixed, dsp::lowpass(rate, cutoff_hz, filter_seconds), decimation)};
}

} // namespace demod
