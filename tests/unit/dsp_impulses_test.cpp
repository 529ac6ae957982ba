// The click blanker on its own: a click in a tone is replaced by the tone, and what holds no
// click (a tone, a tone's onset after silence, noise) passes as it is.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

#include "dsp/impulses.h"

namespace {

constexpr double amplitude = 45; // sample steps: 0.35 of full scale

std::vector<double> tone(double hz, double rate, double seconds) {
    std::vector<double> x(size_t(seconds * rate));
    for (size_t n = 0; n < x.size(); ++n)
        x[n] = amplitude * std::sin(2 * std::numbers::pi * hz * double(n) / rate);
    return x;
}

std::vector<uint8_t> samples(const std::vector<double>& x) {
    std::vector<uint8_t> s;
    for (double v : x)
        s.push_back(uint8_t(std::clamp(std::lround(127.5 + v), 0L, 255L)));
    return s;
}

struct Click {
    double rate, hz;
};

void PrintTo(const Click& c, std::ostream* os) {
    *os << c.hz << " Hz at " << c.rate << " samples a second";
}

class ClickInATone : public testing::TestWithParam<Click> {};

// A click three times the tone's amplitude, ringing for half a millisecond: afterwards every
// sample is within a few steps of the tone alone.
TEST_P(ClickInATone, IsReplacedByTheTone) {
    const auto [rate, hz] = GetParam();
    const auto clean = tone(hz, rate, 0.1);
    auto clicked = clean;
    const auto at = size_t(0.05 * rate), ringing = size_t(0.0005 * rate);
    for (size_t i = 0; i < ringing; ++i)
        clicked[at + i] += 3 * amplitude * std::exp(-3.0 * double(i) / double(ringing)) *
                           std::cos(std::numbers::pi * double(i) / 2);
    const auto expected = samples(clean);
    const auto received = samples(clicked);
    const auto blanked = demod::without_impulses(received, rate);
    int worst_before = 0, worst_after = 0;
    for (size_t n = 0; n < expected.size(); ++n) {
        worst_before = std::max(worst_before, std::abs(received[n] - expected[n]));
        worst_after = std::max(worst_after, std::abs(blanked[n] - expected[n]));
    }
    EXPECT_GT(worst_before, 2 * amplitude);
    EXPECT_LE(worst_after, 4);
}

INSTANTIATE_TEST_SUITE_P(RatesAndTones, ClickInATone,
                         testing::Values(Click{12048, 1200}, Click{12048, 2300}, Click{48000, 1500},
                                         Click{8000, 2300}));

TEST(ImpulseBlanker, LeavesATone) {
    constexpr double rate = 12048;
    // A tone that starts loud after silence: its first peaks stand far above the silence.
    auto onset = std::vector<double>(size_t(0.05 * rate), 0.0);
    const auto loud = tone(1900, rate, 0.05);
    onset.insert(onset.end(), loud.begin(), loud.end());
    for (const auto& x : {tone(1500, rate, 0.2), onset}) {
        const auto s = samples(x);
        EXPECT_EQ(demod::without_impulses(s, rate), s);
    }
}

// White noise's peaks reach three times its mean size, one sample in a hundred, but no tone
// is there to fill a gap with (now and then a stretch of noise looks like one).
TEST(ImpulseBlanker, LeavesNoiseNearlyAlone) {
    constexpr double rate = 12048;
    std::mt19937 random(1);
    std::normal_distribution<double> gauss(0, amplitude / 2);
    std::vector<double> noise(static_cast<size_t>(rate));
    for (double& v : noise)
        v = gauss(random);
    const auto s = samples(noise);
    const auto blanked = demod::without_impulses(s, rate);
    long changed = 0;
    for (size_t n = 0; n < s.size(); ++n)
        changed += blanked[n] != s[n];
    EXPECT_LE(changed, long(rate / 1000));
}

} // namespace
