/*
 * Designs a low-pass FIR as a windowed sinc, scaled so its gain at 0 Hz is one.
 */
#include "dsp/fir.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "dsp/oscillator.h"

namespace dsp {

std::vector<float> lowpass(double rate, double cutoff_hz, double span_seconds) {
    // At 44100 Hz over 0.005 s half is 110, giving 221 taps; never fewer than 5.
    const int half = std::max(2, int(span_seconds * rate / 2));
    std::vector<float> taps;
    double sum = 0;
    for (int i = -half; i <= half; ++i) {
        const double x = two_pi * cutoff_hz / rate * i;
        const double sinc = i == 0 ? 1 : std::sin(x) / x;
        const double window = 0.54 + 0.46 * std::cos(std::numbers::pi * i / (half + 1));
        taps.push_back(float(sinc * window));
        sum += sinc * window;
    }
    // Dividing by the taps' sum makes the gain at 0 Hz exactly one.
    for (float& t : taps)
        t = float(t / sum);
    return taps;
}

} // namespace dsp
