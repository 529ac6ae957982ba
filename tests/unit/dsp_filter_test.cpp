// The FIR low-pass and decimation against a spectral mask: pass band, transition, stop band.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numeric>

#include "dsp/decimate.h"
#include "dsp/fir.h"
#include "dsp/oscillator.h"

namespace {

using Complex = std::complex<double>;

double gain_db(const std::vector<float>& taps, double hz, double rate) {
    const double half = double(taps.size() / 2);
    Complex sum = 0;
    for (size_t k = 0; k < taps.size(); ++k)
        sum += double(taps[k]) * std::polar(1.0, -dsp::two_pi * hz / rate * (double(k) - half));
    return 20 * std::log10(std::abs(sum));
}

struct Design {
    double rate, cutoff_hz, span_seconds;
};

void PrintTo(const Design& d, std::ostream* os) {
    *os << d.rate << " Hz, cut off at " << d.cutoff_hz << " Hz, " << d.span_seconds << " s";
}

class LowPass : public testing::TestWithParam<Design> {
  protected:
    // Half the transition's documented width.
    double half_transition() const { return 3.3 / GetParam().span_seconds / 2; }
};

TEST_P(LowPass, IsAnOddSymmetricFilterOfUnitGainAtZero) {
    const auto [rate, cutoff, span] = GetParam();
    const auto taps = dsp::lowpass(rate, cutoff, span);
    ASSERT_EQ(taps.size() % 2, 1u);
    ASSERT_GE(taps.size(), 5u);
    for (size_t k = 0; k < taps.size(); ++k)
        EXPECT_EQ(taps[k], taps[taps.size() - 1 - k]) << k;
    EXPECT_NEAR(std::accumulate(taps.begin(), taps.end(), 0.0), 1.0, 1e-6);
}

TEST_P(LowPass, KeepsItsSpectralMask) {
    const auto [rate, cutoff, span] = GetParam();
    const auto taps = dsp::lowpass(rate, cutoff, span);
    const double pass_top = cutoff - half_transition(), stop_bottom = cutoff + half_transition();
    for (double hz = 0; hz <= rate / 2; hz += rate / 4000) {
        if (hz <= pass_top)
            EXPECT_NEAR(gain_db(taps, hz, rate), 0, 0.1) << hz << " Hz, pass band";
        else if (hz >= stop_bottom)
            EXPECT_LE(gain_db(taps, hz, rate), -50) << hz << " Hz, stop band";
        else
            EXPECT_LE(gain_db(taps, hz, rate), 0.1) << hz << " Hz, transition";
    }
    EXPECT_NEAR(gain_db(taps, cutoff, rate), -6, 0.5);
}

// The robust demodulator's bands at the receiver's rate and the rates it decimates from,
// and a longer filter's narrower transition.
INSTANTIATE_TEST_SUITE_P(Bands, LowPass,
                         testing::Values(Design{12048, 700, 0.005}, Design{12048, 1300, 0.005},
                                         Design{44100, 600, 0.005}, Design{96000, 650, 0.005},
                                         Design{8000, 1000, 0.02}));

TEST(LowPass, KeepsAtLeastFiveTapsAtLowRates) {
    EXPECT_EQ(dsp::lowpass(100, 20, 0.005).size(), 5u);
}

// A complex tone at `hz`, n samples at `rate`.
std::vector<std::complex<float>> tone(double hz, double rate, size_t n) {
    std::vector<std::complex<float>> x(n);
    for (size_t i = 0; i < n; ++i)
        x[i] = std::complex<float>(std::polar(1.0, dsp::two_pi * hz / rate * double(i)));
    return x;
}

constexpr double rate = 48000;
constexpr size_t factor = 4; // to 12000 Hz
const auto taps = dsp::lowpass(rate, 1000, 0.005);

TEST(Decimate, KeepsEveryFactorthSampleOfThePassBandWithoutDelay) {
    const auto x = tone(-400, rate, 4801);
    const auto y = dsp::decimate(x, taps, factor);
    ASSERT_EQ(y.size(), 4801 / factor);
    const size_t clear = taps.size() / 2 / factor + 1; // of the ends
    for (size_t m = clear; m + clear < y.size(); ++m)
        EXPECT_LT(std::abs(y[m] - x[m * factor]), 0.005) << m;
}

// A tone above the decimated rate's half would fold into the band: the filter stops it.
TEST(Decimate, StopsWhatWouldFoldIntoTheBand) {
    const auto y = dsp::decimate(tone(7000, rate, 4800), taps, factor);
    const size_t clear = taps.size() / 2 / factor + 1;
    for (size_t m = clear; m + clear < y.size(); ++m)
        EXPECT_LT(20 * std::log10(std::abs(y[m])), -50) << m;
}

// Samples beyond the ends count as 0: at the first sample only the filter's later half
// sees the input.
TEST(Decimate, TakesNothingBeyondTheEnds) {
    const std::vector<std::complex<float>> ones(1000, 1.0f);
    const auto y = dsp::decimate(ones, taps, 1);
    const double later_half =
        std::accumulate(taps.begin() + long(taps.size() / 2), taps.end(), 0.0);
    EXPECT_NEAR(y.front().real(), later_half, 1e-6);
    EXPECT_NEAR(y.back().real(), later_half, 1e-6);
    EXPECT_NEAR(y[500].real(), 1.0, 1e-6);
    EXPECT_TRUE(dsp::decimate({}, taps, factor).empty());
}

} // namespace
