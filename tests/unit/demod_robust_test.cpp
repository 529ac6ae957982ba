// The robust demodulator against the receiver's decoder and against its own clean picture.
#include <gtest/gtest.h>

#include <optional>

#include "demod_compare.h"

namespace {

using demod_compare::agreement;
using demod_compare::lines_in_place;
using demod_compare::robust_window;
using demod_signals::Timing;

std::vector<uint8_t> scene_signal(Timing timing) {
    return demod_signals::signal(demod_signals::scene(), timing);
}

const std::vector<uint8_t>& nominal_clean() {
    static const auto window =
        robust_window(demod_signals::with_noise(scene_signal({}), std::nullopt));
    return window;
}

// Clean signals: the same picture in the same rows and columns, levels within two of
// the receiver's own decode. The rest (about 3%) is the column or two at each hard edge,
// where the receiver paints a cycle that straddles the edge and starts each line on a
// sync cycle that falls with the tone's phase, and the first column, which it paints
// from a cycle that may still hold sync. The quieter the signal, the lower the receiver
// reads every tone (each cycle up to a sample too long); robust reads them as low. At a
// tenth of the amplitude the samples' rounding is noise: 93.0% (92.98% once the noise's
// pull was measured in the syncs' middle, which reads fades and codecs better).
struct Clean {
    double sync_seconds;
    double amplitude; // share of the encoder's
    unsigned rate;
    double least_share;
};

class CleanAgreement : public testing::TestWithParam<Clean> {};

TEST_P(CleanAgreement, WithTheReceiversDecoder) {
    const Clean clean = GetParam();
    auto samples = demod_signals::signal(demod_signals::scene(), {clean.sync_seconds}, clean.rate);
    for (uint8_t& s : samples)
        s = uint8_t(std::lround(127.5 + (s - 127.5) * clean.amplitude));
    EXPECT_GE(agreement(demod_compare::classic_window(samples, clean.rate),
                        robust_window(samples, clean.rate)),
              clean.least_share);
}

INSTANTIATE_TEST_SUITE_P(SyncLengthsAndAmplitudes, CleanAgreement,
                         testing::Values(Clean{0.007, 1, demod_signals::rate, 0.965},
                                         Clean{0.006, 1, demod_signals::rate, 0.965},
                                         Clean{0.007, 0.4, demod_signals::rate, 0.965},
                                         Clean{0.006, 0.4, demod_signals::rate, 0.965},
                                         Clean{0.007, 0.1, demod_signals::rate, 0.925},
                                         Clean{0.007, 0.05, 96000, 0.9}));

struct Noise {
    double snr_db;
    double least_share; // of pixels within two levels of the clean picture
};

class NoisyPicture : public testing::TestWithParam<Noise> {};

// Noise costs level accuracy but never a line's place.
TEST_P(NoisyPicture, StaysNearTheCleanPictureWithEveryLineInPlace) {
    const auto noisy =
        robust_window(demod_signals::with_noise(scene_signal({}), GetParam().snr_db));
    EXPECT_GE(agreement(nominal_clean(), noisy), GetParam().least_share);
    EXPECT_EQ(lines_in_place(nominal_clean(), noisy), encoder::lines);
}

INSTANTIATE_TEST_SUITE_P(Levels, NoisyPicture, testing::Values(Noise{10, 0.93}, Noise{5, 0.8}));

encoder::Gray flat_picture(uint8_t level) {
    return {encoder::columns, encoder::lines,
            std::vector<uint8_t>(size_t(encoder::columns) * encoder::lines, level)};
}

// The mean palette entry over the painted pixels.
double mean_entry(const std::vector<uint8_t>& window) {
    double sum = 0;
    int painted = 0;
    for (uint8_t e : window)
        if (e != 0) sum += e, ++painted;
    return painted ? sum / painted : 0;
}

class FlatTone : public testing::TestWithParam<uint8_t> {};

// Noise in the band pulls a weak signal's frequency readings towards the band's middle;
// left uncorrected, dark and bright areas read several levels off at 5 dB.
TEST_P(FlatTone, KeepsItsLevelOnAWeakSignal) {
    const auto clean = demod_signals::signal(flat_picture(GetParam()), {});
    const double level = mean_entry(robust_window(demod_signals::with_noise(clean, std::nullopt)));
    EXPECT_NEAR(mean_entry(robust_window(demod_signals::with_noise(clean, 5))), level, 1);
}

INSTANTIATE_TEST_SUITE_P(DarkMiddleBright, FlatTone, testing::Values(20, 128, 235));

// Bars with hard edges on a weak signal: the long averages it takes stop at the edges
// instead of smearing them.
TEST(RobustDemodulator, KeepsHardEdgesOnAWeakSignal) {
    encoder::Gray bars{encoder::columns, encoder::lines, {}};
    for (int y = 0; y < bars.height; ++y)
        for (int x = 0; x < bars.width; ++x)
            bars.pixels.push_back(x / 16 % 2 ? 230 : 30);
    const auto clean = demod_signals::signal(bars, {});
    EXPECT_GE(agreement(robust_window(demod_signals::with_noise(clean, std::nullopt)),
                        robust_window(demod_signals::with_noise(clean, 10))),
              0.9);
}

class ClockError : public testing::TestWithParam<double> {};

// A sound card 1% fast or slow: the fitted line period takes the error out, so the
// picture neither slants nor stretches.
TEST_P(ClockError, GivesNoSlant) {
    const auto window = robust_window(
        demod_signals::with_noise(scene_signal({.clock_error = GetParam()}), std::nullopt));
    EXPECT_GE(agreement(nominal_clean(), window), 0.97);
    EXPECT_EQ(lines_in_place(nominal_clean(), window), encoder::lines);
}

INSTANTIATE_TEST_SUITE_P(Percent, ClockError, testing::Values(+0.01, -0.01));

TEST(RobustDemodulator, BridgesALostSync) {
    const auto window =
        robust_window(demod_signals::with_noise(scene_signal({.lost_sync = 60}), std::nullopt));
    EXPECT_GE(agreement(nominal_clean(), window), 0.99);
    EXPECT_EQ(lines_in_place(nominal_clean(), window), encoder::lines);
}

// Silence (the zero line, no tone at all) before the first sync is no sync: whatever
// its length, the first line lands where the receiver paints it, one position down.
TEST(RobustDemodulator, SilenceBeforeThePictureMovesNoLine) {
    encoder::Gray bars{encoder::columns, encoder::lines, {}};
    for (int y = 0; y < bars.height; ++y)
        for (int x = 0; x < bars.width; ++x)
            bars.pixels.push_back(uint8_t((x * 8 / bars.width * 36 + y * 96 / bars.height) % 256));
    const auto picture = demod_signals::signal(bars, {});
    for (size_t lead_in = 0; lead_in <= 700; lead_in += 10) {
        std::vector<uint8_t> samples(lead_in, 128);
        samples.insert(samples.end(), picture.begin(), picture.end());
        const auto window = demod::robust_window(samples, demod_signals::rate, {});
        const auto row_painted = [&](int row) {
            return window[size_t(row * demod::window_size + demod::window_size / 2)] != 0;
        };
        EXPECT_FALSE(row_painted(0)) << lead_in << " samples of silence first";
        EXPECT_TRUE(row_painted(2)) << lead_in << " samples of silence first";
    }
}

TEST(RobustDemodulator, PaintsNothingWithoutAPicture) {
    const std::vector<uint8_t> empty_window(size_t(demod::window_size) * demod::window_size);
    const std::vector<uint8_t> silence(demod_signals::rate * 2, 128);
    EXPECT_EQ(demod::robust_window({}, demod_signals::rate, {}), empty_window);
    EXPECT_EQ(demod::robust_window(silence, demod_signals::rate, {}), empty_window);
    EXPECT_EQ(demod::robust_window(scene_signal({}), 1000, {}), empty_window);
}

} // namespace
