// Oscillators: a complex phasor that mixes a signal up or down in frequency, and a real
// sine that makes phase-continuous tones. Written here rather than taken from a DSP
// library because each is a few lines whose exact arithmetic the pictures depend on.
#pragma once
#include <cmath>
#include <complex>
#include <cstddef>
#include <numbers>

namespace dsp {

constexpr double two_pi = 2 * std::numbers::pi;

// Steps between calls of Phasor::keep_level where nothing else sets the pace.
constexpr size_t level_steps = 1024;

// A complex phasor turning by 2 pi hz / rate each step, starting at 1. Negative hz turns
// it the other way: mixing with it moves a signal down by |hz|. |hz| below rate / 2;
// T is float or double.
template <class T> class Phasor {
  public:
    Phasor(double hz, double rate) : turn_(std::polar(T(1), T(two_pi * hz / rate))) {}

    std::complex<T> value() const { return phasor_; }
    // x times the phasor's value, then one step on.
    template <class X> auto mix(X x) {
        const auto mixed = x * phasor_;
        step();
        return mixed;
    }
    void step() { phasor_ *= turn_; }
    // Rounding in each step moves the phasor's length (by about 1e-16 a step in double,
    // 1e-7 in float): back to 1, every thousand steps or so (level_steps).
    void keep_level() { phasor_ /= std::abs(phasor_); }

  private:
    std::complex<T> phasor_{1, 0};
    std::complex<T> turn_;
};

// A real sine whose phase carries on from one tone to the next, kept within one turn so
// that hours of samples lose no precision. Any hz from 0 (the phase holds) to rate / 2.
class Sine {
  public:
    explicit Sine(double rate) : rate_(rate) {}

    void tune(double hz) { advance_ = two_pi * hz / rate_; }
    // The sine's value, then one sample on.
    double next() {
        const double value = std::sin(phase_);
        phase_ = std::fmod(phase_ + advance_, two_pi);
        return value;
    }

  private:
    double rate_;
    double advance_ = 0;
    double phase_ = 0;
};

} // namespace dsp
