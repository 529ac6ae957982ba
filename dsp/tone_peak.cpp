#include "dsp/tone_peak.h"

#include <algorithm>
#include <cmath>

#include "dsp/oscillator.h"
#include "dsp/running_sum.h"

namespace dsp {
namespace {

// Comb frequencies this many to the half-width of the longest span's spectral peak (rate /
// span: 400 Hz over 30 samples at 12 kHz), so that the parabola through the three around
// the peak places it within a few hertz; and one past the reach on either side, so that a
// tone within it has a comb frequency on either side. (Spans long enough to ask for more
// than Comb::most are read more coarsely.)
constexpr double combs_in_peak = 5;

// x within lo .. hi; lo for NaN.
double within(double x, double lo, double hi) {
    return x >= lo ? std::min(x, hi) : lo;
}

} // namespace

double Comb::peak(std::span<const float> power) const {
    const auto top = size_t(std::max_element(power.begin(), power.end()) - power.begin());
    double offset = 0;
    if (top > 0 && top + 1 < power.size()) {
        const double before = std::sqrt(power[top - 1]), peak = std::sqrt(power[top]),
                     after = std::sqrt(power[top + 1]);
        const double bend = before - 2 * peak + after;
        if (bend < 0) offset = (before - after) / (2 * bend);
    }
    return centre_hz + low_hz + (double(top) + offset) * step_hz;
}

TonePeak::TonePeak(std::span<const std::complex<float>> z, double rate, double centre_hz,
                   double reach_hz, double longest, double from, double to)
    : longest_(longest), first_(size_t(within(std::floor(from), 0, double(z.size())))),
      length_(size_t(within(std::ceil(to) + 1, double(first_ + 1), double(z.size() + 1))) -
              first_) {
    const double step = std::max(rate / longest / combs_in_peak, 2 * reach_hz / (Comb::most - 3));
    // (at the finest step, rounding may ask for one more than the most)
    const size_t size = std::min(Comb::most, size_t(std::ceil(2 * reach_hz / step)) + 3);
    comb_ = {centre_hz, -reach_hz - step, step, size};
    // sums_[c * length_ + i]: the first i samples of the stretch mixed down by comb c
    sums_ = std::make_unique_for_overwrite<std::complex<float>[]>(comb_.size * length_);
    for (size_t c = 0; c < comb_.size; ++c) {
        Phasor<float> down(-(comb_.low_hz + double(c) * step), rate);
        std::complex<float>* sum = &sums_[c * length_];
        sum[0] = 0;
        for (size_t i = 1; i < length_; ++i) {
            sum[i] = sum[i - 1] + down.mix(z[first_ + i - 1]);
            if (i % level_steps == 0) down.keep_level();
        }
    }
}

std::complex<float> TonePeak::at(size_t comb, double u) const {
    return running_sum_at<std::complex<float>>({&sums_[comb * length_], length_},
                                               u - double(first_));
}

bool TonePeak::spectrum(double u0, double u1, std::span<float> power) const {
    // a span of `longest` may round over it; NaN fails every test
    if (!(u0 >= double(first_) && u1 <= double(first_ + length_ - 1) && u1 > u0 &&
          u1 - u0 <= longest_ * (1 + 1e-9)))
        return false;
    double total = 0;
    for (size_t c = 0; c < comb_.size; ++c)
        total += power[c] = float(std::norm(at(c, u1) - at(c, u0)));
    if (total == 0) return false;
    for (size_t c = 0; c < comb_.size; ++c)
        power[c] = float(power[c] / total);
    return true;
}

std::optional<double> TonePeak::frequency(double u0, double u1) const {
    std::vector<float> power(comb_.size);
    return spectrum(u0, u1, power) ? std::optional(comb_.peak(power)) : std::nullopt;
}

} // namespace dsp
