// The strongest tone over a span of a complex baseband: the span's spectrum on a comb of
// frequencies, its peak placed between them by a parabola, the maximum-likelihood reading
// of one tone in white noise. Below the FM threshold noise throws about the phase steps
// the pulse-pair estimator sums, and a few wild steps (clicks) pull its mean far off; the
// span's spectrum still peaks near the tone. On a steady tone in band noise, over the 10
// pixels a weak line averages, it reads within 25 Hz 57% of the time at 0 dB where the
// pulse pair does 42%, 30% against 15% at -5 dB, with a tenth of the spread. Above the
// threshold the pulse pair, with the noise's pull taken out, reads as well or better.
// Written here because it is a few running sums, built for one line at a time: each
// reading then costs a look-up per comb frequency, however long its span.
#pragma once
#include <complex>
#include <optional>
#include <span>
#include <vector>

namespace dsp {

class TonePeak {
  public:
    // Spans up to `longest` samples within samples `from` .. `to` of z, sampled at `rate`
    // Hz and mixed down from `centre_hz`, for tones within centre_hz +- reach_hz.
    TonePeak(std::span<const std::complex<float>> z, double rate, double centre_hz, double reach_hz,
             double longest, double from, double to);

    // The strongest tone from u0 to u1 (samples, fractions read between samples along
    // straight lines), in Hz; nothing for a span not within the stretch or too long, or
    // where all is silent.
    std::optional<double> frequency(double u0, double u1) const;

  private:
    std::complex<double> at(size_t comb, double u) const;
    double power(size_t comb, double u0, double u1) const {
        return std::norm(at(comb, u1) - at(comb, u0));
    }

    double centre_hz_;
    double longest_;
    double step_hz_;
    double low_hz_;
    size_t combs_;
    size_t first_;
    size_t length_;
    std::vector<std::complex<double>> sums_; // comb frequency by comb frequency
};

} // namespace dsp
