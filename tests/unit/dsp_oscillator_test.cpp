// The oscillators: the phasor's turn and level, mixing, and the sine's phase across tones.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>

#include "dsp/oscillator.h"

namespace {

constexpr double rate = 12048;

struct Turn {
    double hz;
    int steps;
};

class PhasorTurn : public testing::TestWithParam<Turn> {};

TEST_P(PhasorTurn, TurnsByTheToneEachStep) {
    const auto [hz, steps] = GetParam();
    dsp::Phasor<double> phasor(hz, rate);
    for (int n = 0; n < steps; ++n) {
        phasor.step();
        if (n % 1024 == 0) phasor.keep_level();
    }
    const auto expected = std::polar(1.0, dsp::two_pi * hz / rate * steps);
    EXPECT_LT(std::abs(phasor.value() - expected), 1e-8);
}

// Up and down, from the detector's mixing centre to near the rate's half, over a minute.
INSTANTIATE_TEST_SUITE_P(Tones, PhasorTurn,
                         testing::Values(Turn{1750, 1}, Turn{-1750, 1000}, Turn{550, 12048 * 60},
                                         Turn{-6000, 12048 * 60}));

// Float rounding lengthens or shortens the phasor step by step; keep_level brings it back.
TEST(Phasor, KeepsItsLevelWhereAsked) {
    dsp::Phasor<float> kept(-1750, rate), left(-1750, rate);
    for (int n = 1; n <= 12048 * 60; ++n) {
        kept.step();
        left.step();
        if (n % 1000 == 0) kept.keep_level();
    }
    EXPECT_NEAR(std::abs(kept.value()), 1, 1e-4);
    EXPECT_GT(std::abs(std::abs(left.value()) - 1), 1e-3);
}

// Mixing a real tone down by its own frequency leaves half its amplitude at 0 Hz, in
// phase; the other half lands at twice the frequency and averages out.
TEST(Phasor, MixesAToneDownToZeroHz) {
    const double hz = 1200, phase = 0.7;
    dsp::Phasor<double> down(-hz, rate);
    std::complex<double> sum = 0;
    const int n = 12048; // a whole number of cycles
    for (int i = 0; i < n; ++i)
        sum += down.mix(std::cos(dsp::two_pi * hz / rate * i + phase));
    EXPECT_NEAR(std::abs(sum) / n, 0.5, 1e-6);
    EXPECT_NEAR(std::arg(sum), phase, 1e-6);
}

// Counts the upward zero crossings of `seconds` of a tone.
int upward_crossings(dsp::Sine& sine, double hz, double seconds, double& last) {
    sine.tune(hz);
    int crossings = 0;
    for (int n = 0; n < int(seconds * rate); ++n) {
        const double v = sine.next();
        crossings += last < 0 && v >= 0;
        last = v;
    }
    return crossings;
}

TEST(Sine, MakesTonesThatCarryOnEachOthersPhase) {
    dsp::Sine sine(rate);
    double last = 0;
    EXPECT_EQ(upward_crossings(sine, 1200, 1, last), 1199); // the first starts at 0
    // No jump where the tone changes: no step larger than the faster tone's largest.
    sine.tune(1200);
    double before = sine.next();
    sine.tune(2300);
    const double largest_step = dsp::two_pi * 2300 / rate;
    for (int n = 0; n < 100; ++n) {
        const double v = sine.next();
        EXPECT_LE(std::abs(v - before), largest_step) << n;
        before = v;
    }
    // A pause holds the phase.
    sine.tune(0);
    const double held = sine.next();
    EXPECT_EQ(sine.next(), held);
    EXPECT_EQ(sine.next(), held);
}

} // namespace
