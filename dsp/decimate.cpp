/*
 * Filters complex samples and keeps every factor-th in one pass, each output summing only the
 * inputs under its centred taps.
 */
#include "dsp/decimate.h"

#include <algorithm>

namespace dsp {

std::vector<std::complex<float>> decimate(std::span<const std::complex<float>> x,
                                          const std::vector<float>& taps, size_t factor) {
    const size_t half = taps.size() / 2;
    std::vector<std::complex<float>> y(x.size() / factor);
    for (size_t m = 0; m < y.size(); ++m) {
        const size_t centre = m * factor;
        // Clipping the window at the ends skips taps that fall outside x, so samples beyond either
        // end count as 0.
        const size_t first = centre >= half ? centre - half : 0;
        const size_t last = std::min(x.size() - 1, centre + half);
        float re = 0, im = 0;
        for (size_t n = first; n <= last; ++n) {
            // The tap index runs from 0 to 2 * half; with 5 taps at centre 0, only taps 2 to 4 are
            // used.
            const float t = taps[n + half - centre];
            re += x[n].real() * t;
            im += x[n].imag() * t;
        }
        y[m] = {re, im};
    }
    return y;
}

} // namespace dsp
