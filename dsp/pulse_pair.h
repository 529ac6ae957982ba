// The pulse-pair frequency estimator over a complex baseband: the mean frequency between
// any two points is the angle of the summed sample-to-sample products z[i+1] * conj(z[i]).
// Summing products before taking the angle lets near-zero samples, where noise throws the
// phase about, weigh little. One pass builds the running sum; each reading then costs two
// look-ups, however long its span.
#pragma once
#include <algorithm>
#include <complex>
#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "dsp/oscillator.h"
#include "dsp/running_sum.h"

namespace dsp {

class PulsePair {
  public:
    using Complex = std::complex<double>;

    // z sampled at `rate` Hz, mixed down from `centre_hz` (which readings add back).
    PulsePair(std::span<const std::complex<float>> z, double rate, double centre_hz);

    // The mean frequency from u0 to u1 (in samples, fractions read between samples along
    // straight lines), in Hz: centre_hz +- rate / 2. Nothing outside 0 .. size() - 1, for an
    // empty span or where the products sum to 0.
    std::optional<double> frequency(double u0, double u1) const {
        if (u0 < 0 || u1 > double(sum_.size() - 1) || u1 <= u0) return std::nullopt;
        const Complex turn = turned(u0, u1) - (u1 - u0) * noise_step_;
        if (std::norm(turn) == 0) return std::nullopt;
        return centre_hz_ + std::arg(turn) * rate_ / two_pi;
    }
    // The sum of the products from u0 to u1.
    Complex turned(double u0, double u1) const { return at(u1) - at(u0); }
    // Noise in the band adds a real part to every product (it turns little from one sample
    // to the next); frequencies leave this much of it out (0 to start with).
    void leave_out(double noise_step) { noise_step_ = noise_step; }
    // The product of the one step from sample i (0 past the end).
    Complex step(size_t i) const { return i + 1 < sum_.size() ? sum_[i + 1] - sum_[i] : 0; }
    size_t size() const { return sum_.size(); } // at least 1
    double rate() const { return rate_; }

  private:
    Complex at(double u) const { return running_sum_at<Complex>(sum_, u); }
    double rate_;
    double centre_hz_;
    std::vector<Complex> sum_;
    double noise_step_ = 0;
};

} // namespace dsp
