#include "dsp/tone_peak.h"

#include <algorithm>
#include <cmath>

#include "dsp/oscillator.h"

namespace dsp {
namespace {

// Comb frequencies this many to the half-width of the longest span's spectral peak (rate /
// span: 400 Hz over 30 samples at 12 kHz), so that the parabola through the three around
// the peak places it within a few hertz; and one past the reach on either side, so that a
// tone within it has a comb frequency on either side.
constexpr double combs_in_peak = 5;

} // namespace

TonePeak::TonePeak(std::span<const std::complex<float>> z, double rate, double centre_hz,
                   double reach_hz, double longest, double from, double to)
    : centre_hz_(centre_hz), longest_(longest), step_hz_(rate / longest / combs_in_peak),
      low_hz_(-reach_hz - step_hz_), combs_(size_t(std::ceil(2 * reach_hz / step_hz_)) + 3),
      first_(size_t(std::clamp(std::floor(from), 0.0, double(z.size())))),
      length_(size_t(std::clamp(std::ceil(to) + 1, double(first_ + 1), double(z.size() + 1))) -
              first_) {
    // sums_[c * length_ + i]: the first i samples of the stretch mixed down by comb c
    sums_.assign(combs_ * length_, 0);
    for (size_t c = 0; c < combs_; ++c) {
        Phasor<double> down(-(low_hz_ + double(c) * step_hz_), rate);
        std::complex<double>* sum = &sums_[c * length_];
        for (size_t i = 1; i < length_; ++i) {
            sum[i] = sum[i - 1] + down.mix(std::complex<double>(z[first_ + i - 1]));
            if (i % level_steps == 0) down.keep_level();
        }
    }
}

std::complex<double> TonePeak::at(size_t comb, double u) const {
    const double local = u - double(first_);
    const auto i = std::min(size_t(local), length_ - 1);
    const std::complex<double>* sum = &sums_[comb * length_];
    return i + 1 < length_ ? sum[i] + (local - double(i)) * (sum[i + 1] - sum[i]) : sum[i];
}

std::optional<double> TonePeak::frequency(double u0, double u1) const {
    // a span of `longest` may round over it
    if (u0 < double(first_) || u1 > double(first_ + length_ - 1) || u1 <= u0 ||
        u1 - u0 > longest_ * (1 + 1e-9))
        return std::nullopt;
    size_t top = 0;
    double most = 0;
    for (size_t c = 0; c < combs_; ++c)
        if (const double p = power(c, u0, u1); p > most) top = c, most = p;
    if (most == 0) return std::nullopt;
    // the parabola through the spectrum's sizes around its peak
    double offset = 0;
    if (top > 0 && top + 1 < combs_) {
        const double before = std::sqrt(power(top - 1, u0, u1)), peak = std::sqrt(most),
                     after = std::sqrt(power(top + 1, u0, u1));
        const double bend = before - 2 * peak + after;
        if (bend < 0) offset = (before - after) / (2 * bend);
    }
    return centre_hz_ + low_hz_ + (double(top) + offset) * step_hz_;
}

} // namespace dsp
