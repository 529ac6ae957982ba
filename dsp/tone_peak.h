// The strongest tone over a span of a complex baseband: the span's spectrum on a comb of
// frequencies, its peak placed between them by a parabola, the maximum-likelihood reading
// of one tone in white noise. Below the FM threshold noise throws about the phase steps
// the pulse-pair estimator sums, and a few wild steps (clicks) pull its mean far off; the
// span's spectrum still peaks near the tone. On a steady tone in noise 6 kHz wide, over
// the 10 pixels a weak line averages, it reads within 25 Hz 57% of the time at 0 dB SNR
// where the pulse pair does 42%, 30% against 15% at -5 dB, with a tenth of the spread.
// Above the threshold the pulse pair, with the noise's pull taken out, reads as well or
// better.
// Written here because it is a few running sums, built for one line at a time: each
// reading then costs a look-up per comb frequency, however long its span.
#pragma once
#include <complex>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace dsp {

// The frequencies a TonePeak reads a span's spectrum at: `size` of them (at most `most`),
// `step_hz` apart from centre_hz + low_hz.
struct Comb {
    static constexpr size_t most = 32;
    double centre_hz = 0;
    double low_hz = 0;
    double step_hz = 0;
    size_t size = 0;

    // The strongest tone of a spectrum on the comb (or of a sum of them), in Hz: its
    // largest power, placed between comb frequencies by the parabola through the magnitudes
    // around it.
    double peak(std::span<const float> power) const;
    bool operator==(const Comb&) const = default;
};

class TonePeak {
  public:
    // Spans up to `longest` samples within samples `from` .. `to` of z, sampled at `rate`
    // Hz and mixed down from `centre_hz`, for tones within centre_hz +- reach_hz.
    TonePeak(std::span<const std::complex<float>> z, double rate, double centre_hz, double reach_hz,
             double longest, double from, double to);

    const Comb& comb() const { return comb_; }

    // The power from u0 to u1 (samples, fractions read between samples along straight
    // lines) at each comb frequency, as shares of their sum: the spectrum's shape, in which
    // a clean span's peak stands out more than a noisy one's. Written to `power` (comb().size
    // of them); false, leaving nothing of use there, for a span not within the stretch or
    // too long, or where all is silent.
    bool spectrum(double u0, double u1, std::span<float> power) const;

    // The strongest tone from u0 to u1, in Hz; nothing where spectrum() has none.
    std::optional<double> frequency(double u0, double u1) const;

  private:
    std::complex<float> at(size_t comb, double u) const;

    Comb comb_;
    double longest_;
    size_t first_;
    size_t length_;
    // comb frequency by comb frequency; in float, as the baseband, which halves the
    // memory a line's sums take and the time to fill it
    std::unique_ptr<std::complex<float>[]> sums_;
};

} // namespace dsp
