// The pulse-pair frequency estimator and the strongest tone of a span, against known
// tones, noise, and their limits.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>

#include "dsp/decimate.h"
#include "dsp/fir.h"
#include "dsp/oscillator.h"
#include "dsp/pulse_pair.h"
#include "dsp/tone_peak.h"

namespace {

constexpr double rate = 12048;
constexpr double centre_hz = 1750;

// A tone at `hz` mixed down from centre_hz, of the given amplitude.
std::vector<std::complex<float>> baseband_tone(double hz, size_t n, double amplitude = 1) {
    std::vector<std::complex<float>> z(n);
    dsp::Phasor<double> phasor(hz - centre_hz, rate);
    for (auto& v : z)
        v = std::complex<float>(phasor.mix(amplitude));
    return z;
}

class KnownTone : public testing::TestWithParam<double> {};

// Any span, whole samples or not, reads the tone.
TEST_P(KnownTone, ReadsItsFrequency) {
    const dsp::PulsePair turn(baseband_tone(GetParam(), 1000), rate, centre_hz);
    for (const auto& [u0, u1] :
         {std::pair{0.0, 999.0}, {10.0, 11.0}, {100.25, 101.75}, {3.5, 40.0}})
        EXPECT_NEAR(turn.frequency(u0, u1).value(), GetParam(), 0.01) << u0 << ".." << u1;
}

// Sync, black, white, the VIS tones, and the band's edges.
INSTANTIATE_TEST_SUITE_P(Tones, KnownTone,
                         testing::Values(1100, 1200, 1500, 1750, 1900, 2300, 2400, 1750 - 3000,
                                         1750 + 3000));

// Filtered complex white noise: its products have a real part that pulls readings towards
// the centre; left out, a weak tone reads true.
struct Noisy {
    std::vector<std::complex<float>> noise, tone_and_noise;
};

Noisy noisy_tone(double hz, double snr_db) {
    std::mt19937 random(3);
    std::normal_distribution<float> gauss(0, 1);
    const size_t n = 60000;
    std::vector<std::complex<float>> white(n);
    for (auto& v : white)
        v = {gauss(random), gauss(random)};
    const auto noise = dsp::decimate(white, dsp::lowpass(rate, 700, 0.005), 1);
    double power = 0;
    for (const auto& v : noise)
        power += std::norm(v);
    const double amplitude = std::sqrt(power / double(n) * std::pow(10, snr_db / 10));
    auto sum = baseband_tone(hz, n, amplitude);
    for (size_t i = 0; i < n; ++i)
        sum[i] += noise[i];
    return {noise, sum};
}

TEST(PulsePair, ReadsAToneInNoiseWhenTheNoisesPartIsLeftOut) {
    const double hz = 2200;
    const Noisy noisy = noisy_tone(hz, 0);
    const dsp::PulsePair noise_only(noisy.noise, rate, centre_hz);
    const double noise_step =
        noise_only.turned(0, double(noise_only.size() - 1)).real() / double(noise_only.size() - 1);
    dsp::PulsePair turn(noisy.tone_and_noise, rate, centre_hz);
    const double end = double(turn.size() - 1);
    const double pulled = turn.frequency(0, end).value();
    EXPECT_LT(pulled, hz - 100) << "noise pulls towards the centre";
    EXPECT_GT(pulled, centre_hz);
    turn.leave_out(noise_step);
    EXPECT_NEAR(turn.frequency(0, end).value(), hz, 10);
}

// Short spans scatter in noise, centred on the tone.
TEST(PulsePair, ScattersAroundTheToneOverShortSpans) {
    const Noisy noisy = noisy_tone(1500, 10);
    const dsp::PulsePair turn(noisy.tone_and_noise, rate, centre_hz);
    double sum = 0, squares = 0;
    int n = 0;
    for (double u = 0; u + 6 < double(turn.size()); u += 6, ++n) {
        const double hz = turn.frequency(u, u + 6).value();
        sum += hz, squares += hz * hz;
    }
    const double mean = sum / n, spread = std::sqrt(squares / n - mean * mean);
    EXPECT_NEAR(mean, 1500, 15);
    EXPECT_GT(spread, 10);
    EXPECT_LT(spread, 150);
}

TEST(PulsePair, ReadsNothingOutsideTheSignalOrWithoutATone) {
    const dsp::PulsePair turn(baseband_tone(1500, 100), rate, centre_hz);
    EXPECT_FALSE(turn.frequency(-0.5, 10));
    EXPECT_FALSE(turn.frequency(90, 99.5));
    EXPECT_FALSE(turn.frequency(10, 10));
    EXPECT_FALSE(turn.frequency(10, 5));
    EXPECT_TRUE(turn.frequency(0, 99));
    const std::vector<std::complex<float>> silence(100);
    EXPECT_FALSE(dsp::PulsePair(silence, rate, centre_hz).frequency(0, 99));
    const dsp::PulsePair empty({}, rate, centre_hz);
    EXPECT_EQ(empty.size(), 1u);
    EXPECT_FALSE(empty.frequency(0, 0));
    EXPECT_EQ(empty.step(0), 0.0);
}

constexpr double peak_reach_hz = 600;

class PeakOfKnownTone : public testing::TestWithParam<double> {};

// Between comb frequencies too, over spans as short as a weak line's pixels average.
TEST_P(PeakOfKnownTone, ReadsItsFrequency) {
    const auto z = baseband_tone(GetParam(), 1000);
    const dsp::TonePeak peak(z, rate, centre_hz, peak_reach_hz, 40, 100, 900);
    for (const auto& [u0, u1] : {std::pair{100.0, 140.0}, {300.0, 330.0}, {400.25, 421.75}})
        EXPECT_NEAR(peak.frequency(u0, u1).value(), GetParam(), 3) << u0 << ".." << u1;
}

INSTANTIATE_TEST_SUITE_P(PictureTones, PeakOfKnownTone,
                         testing::Values(1200, 1500, 1583, 1750, 1900, 2222, 2300));

// Below the FM threshold (3 dB in the band, over 30 samples) a span's strongest tone reads
// a steady tone within two levels far more often than the pulse pair, even with the
// noise's part left out of that.
TEST(TonePeak, ReadsAWeakToneMoreOftenThanThePulsePair) {
    const double hz = 1900;
    const Noisy noisy = noisy_tone(hz, 3);
    const dsp::PulsePair noise_only(noisy.noise, rate, centre_hz);
    dsp::PulsePair turn(noisy.tone_and_noise, rate, centre_hz);
    turn.leave_out(noise_only.turned(0, double(noise_only.size() - 1)).real() /
                   double(noise_only.size() - 1));
    const double end = double(turn.size() - 1);
    const dsp::TonePeak peak(noisy.tone_and_noise, rate, centre_hz, peak_reach_hz, 30, 0, end);
    int spans = 0, peak_near = 0, pair_near = 0;
    for (double u = 0; u + 30 <= end; u += 30, ++spans) {
        peak_near += std::abs(peak.frequency(u, u + 30).value() - hz) <= 25;
        const auto pair = turn.frequency(u, u + 30);
        pair_near += pair && std::abs(*pair - hz) <= 25;
    }
    EXPECT_GT(peak_near, spans / 4);
    EXPECT_GT(peak_near, pair_near * 7 / 5) << pair_near; // measured: 613 against 386
}

// Spans long enough to ask for a finer comb than Comb::most are read more coarsely: the
// comb never outgrows the room the summed spectra of agreeing lines are given, whatever
// the reach's rounding.
TEST(TonePeak, KeepsItsCombWithinTheMost) {
    const auto z = baseband_tone(1500, 1000);
    for (const double reach : {600.0, 602.0, 650.0, 655.0}) {
        const dsp::TonePeak peak(z, rate, centre_hz, reach, 400, 0, 999);
        EXPECT_LE(peak.comb().size, dsp::Comb::most) << reach;
    }
}

TEST(TonePeak, ReadsNothingOutsideItsStretch) {
    const auto z = baseband_tone(1500, 100);
    const dsp::TonePeak peak(z, rate, centre_hz, peak_reach_hz, 30, 10, 90);
    EXPECT_FALSE(peak.frequency(9.5, 20));
    EXPECT_FALSE(peak.frequency(80, 90.5));
    EXPECT_FALSE(peak.frequency(20, 20));
    EXPECT_FALSE(peak.frequency(20, 50.5)) << "longer than the longest span";
    EXPECT_TRUE(peak.frequency(60, 90));
    const dsp::TonePeak past_the_end(z, rate, centre_hz, peak_reach_hz, 30, 50, 500);
    EXPECT_TRUE(past_the_end.frequency(70, 100));
    EXPECT_FALSE(past_the_end.frequency(70, 100.5));
    const std::vector<std::complex<float>> silence(100);
    EXPECT_FALSE(
        dsp::TonePeak(silence, rate, centre_hz, peak_reach_hz, 30, 0, 99).frequency(0, 30));
    const double nan = std::nan("");
    EXPECT_FALSE(peak.frequency(nan, 20));
    EXPECT_FALSE(peak.frequency(60, nan));
    EXPECT_FALSE(dsp::TonePeak(z, rate, centre_hz, peak_reach_hz, 30, nan, nan).frequency(0, 10));
    const dsp::TonePeak empty({}, rate, centre_hz, peak_reach_hz, 30, 0, 10);
    EXPECT_FALSE(empty.frequency(0, 1));
}

} // namespace
