// The robust demodulator on the air: mistuned, after a header in noise, among clicks, beside a
// carrier, through a sound card's clock error, in fades, through a web stream's codec; each against
// its own picture of the signal as sent.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "air_signals.h"
#include "codec_signals.h"
#include "demod_compare.h"

namespace {

using demod_compare::agreement;
using demod_compare::shift;

constexpr double rate = demod_signals::rate;

demod_signals::Timing with_header() {
    demod_signals::Timing t;
    t.header = true;
    return t;
}

demod::Picture received(const encoder::Gray& picture, demod_signals::Timing timing,
                        const air::Impairments& impairments) {
    return demod::demodulate(air::on_air(demod_signals::signal(picture, timing), rate, impairments),
                             rate, {});
}

const demod::Picture& clean(bool header) {
    static const demod::Picture plain = received(demod_signals::scene(), {}, {});
    static const demod::Picture after_header = received(demod_signals::scene(), with_header(), {});
    return header ? after_header : plain;
}

air::Impairments noise(double snr_db) {
    air::Impairments i;
    i.snr_db = snr_db;
    return i;
}

// A fade 20 dB deep, with noise `snr_db` under its peaks.
air::Impairments fading(air::FadeShape shape, double hz, double snr_db) {
    air::Impairments i = noise(snr_db);
    i.fade = shape;
    i.fade_db = 20;
    i.fade_hz = hz;
    return i;
}

struct Mistuning {
    double hz;
    double snr_db;
};

class Mistuned : public testing::TestWithParam<Mistuning> {};

// Once nearly every SSB contact's tones sat tens of hertz off, the picture was a blank
// window or one line. 250 Hz low puts the picture's black 50 Hz from the sync tone, where
// syncs were once found and the tuning followed them the wrong way (11%).
TEST_P(Mistuned, ReadsAsTuned) {
    air::Impairments i = noise(GetParam().snr_db);
    i.mistune_hz = GetParam().hz;
    const auto picture = received(demod_signals::scene(), with_header(), i);
    EXPECT_TRUE(picture.locked);
    EXPECT_NEAR(picture.offset_hz, GetParam().hz, 3);
    EXPECT_GE(agreement(clean(true).window, picture.window), 0.95);
    EXPECT_EQ(shift(clean(true).window, picture.window), 0);
}

INSTANTIATE_TEST_SUITE_P(Hz, Mistuned,
                         testing::Values(Mistuning{+150, 30}, Mistuning{-150, 30},
                                         Mistuning{+60, 15}, Mistuning{-12, 20},
                                         Mistuning{+220, 30}, Mistuning{-250, 30},
                                         Mistuning{-250, 15}));

// A flat gray ramp: mistuning moved every level by offset / 12.
TEST(RobustDemodulator, KeepsLevelsWhenMistuned) {
    encoder::Gray ramp{encoder::columns, encoder::lines, {}};
    for (int y = 0; y < ramp.height; ++y)
        for (int x = 0; x < ramp.width; ++x)
            ramp.pixels.push_back(uint8_t(x * 255 / (ramp.width - 1)));
    const auto tuned = received(ramp, {}, noise(40)).window;
    air::Impairments off = noise(40);
    off.mistune_hz = 100;
    const auto mistuned = received(ramp, {}, off).window;
    int painted = 0, within_one = 0;
    for (size_t i = 0; i < tuned.size(); ++i) {
        if (tuned[i] == 0) continue;
        ++painted;
        within_one += mistuned[i] != 0 && std::abs(tuned[i] - mistuned[i]) <= 1;
    }
    EXPECT_GE(within_one, 0.95 * painted);
}

// The header's "0" bits lie 50 Hz under the sync threshold: noise chopped them into runs
// that moved the picture down a line each.
TEST(RobustDemodulator, StartsAfterAHeaderInNoise) {
    for (unsigned seed : {1u, 2u}) {
        air::Impairments i = noise(5);
        i.seed = seed;
        const auto picture = received(demod_signals::scene(), with_header(), i);
        EXPECT_TRUE(picture.header);
        EXPECT_EQ(shift(clean(true).window, picture.window), 0) << "seed " << seed;
    }
    EXPECT_TRUE(clean(true).header);
    EXPECT_FALSE(clean(false).header);
}

TEST(RobustDemodulator, StartsAfterAHeaderAmongClicks) {
    air::Impairments i = noise(30);
    i.clicks_per_second = 50;
    const auto picture = received(demod_signals::scene(), with_header(), i);
    EXPECT_EQ(shift(clean(true).window, picture.window), 0);
}

// Clicks at 50 a second once left specks along every line: 92.5% of the pixels as sent.
TEST(RobustDemodulator, ReadsThroughClicks) {
    air::Impairments i = noise(30);
    i.clicks_per_second = 50;
    const auto picture = received(demod_signals::scene(), {}, i);
    EXPECT_GE(agreement(clean(false).window, picture.window), 0.95);
}

struct Carrier {
    double db, hz;
};

class CarrierInBand : public testing::TestWithParam<Carrier> {};

TEST_P(CarrierInBand, IsTakenOut) {
    air::Impairments i = noise(20);
    i.carrier_db = GetParam().db;
    i.carrier_hz = GetParam().hz;
    const auto picture = received(demod_signals::scene(), with_header(), i);
    EXPECT_GE(agreement(clean(true).window, picture.window), 0.9);
    EXPECT_EQ(shift(clean(true).window, picture.window), 0);
}

INSTANTIATE_TEST_SUITE_P(LevelAndTone, CarrierInBand,
                         testing::Values(Carrier{-10, 1500}, Carrier{0, 2000}, Carrier{0, 1150}));

class CardClock : public testing::TestWithParam<double> {};

// A sender's 67 ms lines on a card 3% slow made lines beyond the tracker's reach; then the
// line start still counted the sync's cycles at the mode's tone, and every hard edge
// moved most of a pixel.
TEST_P(CardClock, GivesNoSlantAndIsMeasured) {
    air::Impairments i = noise(30);
    i.clock_error = GetParam();
    demod_signals::Timing long_lines;
    long_lines.line_seconds = 0.067;
    const auto sent = received(demod_signals::scene(), long_lines, {});
    const auto picture = received(demod_signals::scene(), long_lines, i);
    EXPECT_GE(agreement(sent.window, picture.window), 0.98);
    EXPECT_EQ(shift(sent.window, picture.window), 0);
    const double expected_ppm = ((1 + GetParam()) * 0.067 * 15 - 1) * 1e6;
    EXPECT_NEAR(picture.clock_ppm, expected_ppm, 1000);
}

INSTANTIATE_TEST_SUITE_P(Percent, CardClock, testing::Values(-0.03, +0.03));

// A card 4% fast raises the sync tone by 50 Hz, to where the check that trims a picture's
// ends of lines whose sync does not sound no longer took it for the sync tone: every line
// but the last was dropped, and that one painted as a picture found (0.8%).
TEST(CardClockBeyondTheGoal, FourPercentFastKeepsEveryLine) {
    air::Impairments i = noise(30);
    i.clock_error = -0.04;
    const auto picture = received(demod_signals::scene(), {}, i);
    EXPECT_GE(agreement(clean(false).window, picture.window), 0.98);
    EXPECT_EQ(shift(clean(false).window, picture.window), 0);
}

struct Fade {
    air::FadeShape shape;
    double hz;
};

class Faded : public testing::TestWithParam<Fade> {};

// A fade 20 dB deep with noise 30 dB under its peaks: within 5 points of the unfaded
// picture's 99.8%. The noise's part of the pulse pairs was once taken from the strong
// lines' syncs, which the picture before them leaks into; in each trough it pushed every
// reading bright (93.4%, 92.4% and 94.2% of the pixels); and each line was read as
// sharply as the syncs of the lines around it asked, which a fast fade's trough hardly
// moves (2 Hz: 92.3%, 94.6% once the noise's part was right).
TEST_P(Faded, ReadsTheTroughs) {
    const auto picture =
        received(demod_signals::scene(), {}, fading(GetParam().shape, GetParam().hz, 30));
    EXPECT_GE(agreement(clean(false).window, picture.window), 0.948);
    EXPECT_EQ(shift(clean(false).window, picture.window), 0);
}

INSTANTIATE_TEST_SUITE_P(ShapeAndRate, Faded,
                         testing::Values(Fade{air::FadeShape::sine, 0.2},
                                         Fade{air::FadeShape::sine, 1},
                                         Fade{air::FadeShape::sine, 2},
                                         Fade{air::FadeShape::random, 0.2}));

struct Coded {
    air::Codec codec;
    bool header;
    double least_agreement;
};

class ThroughCodec : public testing::TestWithParam<Coded> {};

// Opus at 16 kbps codes the syncs' short tone worse than the picture's tones, and its error
// follows the tones it codes: the noise's pull measured in the syncs alone, where the
// error centres on the band, pushed the picture's tones off the centre, bright ones
// brighter (hybrid 87-89%, CELT after a header 63-66%, in the dev and release builds).
// The codec leaves as much error in the band as white noise at 4 dB (hybrid) or -1 dB
// (CELT), below the FM threshold for the pulse pair (hybrid 89-90%, CELT 71-73%), not for
// the spans' strongest tones (tone_peak.h).
TEST_P(ThroughCodec, ReadsThePictureTonesAsSent) {
    constexpr auto tools = "command -v opusenc && command -v opusdec && command -v sox";
    if (std::system((std::string("{ ") + tools + "; } >/dev/null 2>&1").c_str()) != 0)
        GTEST_SKIP() << "opus-tools or sox is not installed";
    const Coded coded = GetParam();
    const auto timing = coded.header ? with_header() : demod_signals::Timing{};
    const auto samples =
        air::through(coded.codec, air::on_air(demod_signals::signal(demod_signals::scene(), timing),
                                              rate, noise(30)));
    const auto picture = demod::demodulate(samples, rate, {});
    EXPECT_GE(agreement(clean(coded.header).window, picture.window), coded.least_agreement);
    EXPECT_EQ(shift(clean(coded.header).window, picture.window), 0);
}

INSTANTIATE_TEST_SUITE_P(Opus16kbps, ThroughCodec,
                         testing::Values(Coded{air::Codec::opus_16_hybrid, false, 0.92},
                                         Coded{air::Codec::opus_16_celt, true, 0.75},
                                         Coded{air::Codec::opus_16_celt, false, 0.80}));

struct WeakSignal {
    air::Impairments air;
    double least_agreement;
};

class WeakLines : public testing::TestWithParam<WeakSignal> {};

// Each line's noise is its own while the lines above and below show nearly the same
// pixels: a weak line's pixels were once read from that line alone (10 dB: 95.1%, 5 dB:
// 83.1%; a fade 20 dB deep at 15 dB: 70.4% and 77.8%), where its neighbours that agree
// within the noise now share in each pixel (up to six either side, the more the weaker
// the line), and the ladder's stripes and the hard edges keep their places. The
// neighbours once counted alike, however noisy, a click in a line's own reading turned
// away every neighbour that would mend it, and three lines either side were the most
// (0 dB: 75.5%; the fades at 1 and 2 Hz: 79.4%, 81.8%, 88.1%, 87.7%). A span read by its
// strongest tone once kept as clear of a hard edge as the pulse pair must (5 dB: 95.3%).
TEST_P(WeakLines, ShareTheirNeighboursPixels) {
    const auto picture = received(demod_signals::scene(), {}, GetParam().air);
    EXPECT_GE(agreement(clean(false).window, picture.window), GetParam().least_agreement);
    EXPECT_EQ(shift(clean(false).window, picture.window), 0);
}

INSTANTIATE_TEST_SUITE_P(NoiseAndFades, WeakLines,
                         testing::Values(WeakSignal{noise(5), 0.955}, WeakSignal{noise(10), 0.97},
                                         WeakSignal{noise(0), 0.80},
                                         WeakSignal{fading(air::FadeShape::sine, 1, 15), 0.87},
                                         WeakSignal{fading(air::FadeShape::sine, 2, 15), 0.90},
                                         WeakSignal{fading(air::FadeShape::random, 1, 15), 0.91},
                                         WeakSignal{fading(air::FadeShape::random, 2, 15), 0.89}));

// Below the FM threshold noise throws about the phase steps the pulse-pair estimator sums,
// and clicks pull its mean far off: weak lines read so gave 83.9% at 0 dB, and 77.7% and
// 83.8% through slow fades 20 dB deep at 15 dB, where their pixels are now read as their
// spans' strongest tones; read from one line's spectrum, whose peak noise now and then
// moves, with the mean then taken over the lines that agree, those fades gave 88.0% and
// 89.6% and a fade at 1 Hz 91.3%, where the agreeing lines' spectra are now summed first.
// Summed over the lines alone, -3 dB gave 86.2% and the slow sine fade 90.8%, where the
// columns either side that agree now add theirs, and the fade's strong lines were read at
// the whole picture's median noise, where a line with no trough near it is now read at
// its own.
INSTANTIATE_TEST_SUITE_P(BelowTheThreshold, WeakLines,
                         testing::Values(WeakSignal{noise(0), 0.93}, WeakSignal{noise(-3), 0.89},
                                         WeakSignal{fading(air::FadeShape::sine, 0.2, 15), 0.925},
                                         WeakSignal{fading(air::FadeShape::random, 0.2, 15), 0.91},
                                         WeakSignal{fading(air::FadeShape::sine, 1, 15), 0.92}));

// A slow fade whose trough falls on the picture's last lines (a sender of 7 ms syncs): the
// line timing found no sync for the last line, the last but one's sounded too weakly for a
// picture's end, and both went unpainted (118 lines, 91.7%).
TEST(FadedEnd, KeepsThePicturesLastLines) {
    const demod_signals::Timing seven_ms{0.007};
    air::Impairments i = fading(air::FadeShape::sine, 0.2, 15);
    i.seed = 4;
    const auto sent = received(demod_signals::scene(), seven_ms, {});
    const auto picture = received(demod_signals::scene(), seven_ms, i);
    EXPECT_EQ(picture.lines, sent.lines);
    EXPECT_GE(agreement(sent.window, picture.window), 0.925);
    EXPECT_EQ(shift(sent.window, picture.window), 0);
}

// The scene's first `lines` lines: a picture cut short.
encoder::Gray cut_short(int lines) {
    auto cut = demod_signals::scene();
    cut.height = lines;
    cut.pixels.resize(size_t(cut.width) * size_t(lines));
    return cut;
}

// A picture cut short, then a second of noise: a line past its end is painted only where
// the noise happens to sound the sync tone there, which it does at about one line in 80.
TEST(FadedEnd, PaintsNoNoiseAfterAPictureCutShort) {
    constexpr int sent_lines = 100;
    const auto cut = cut_short(sent_lines);
    int longer = 0;
    for (unsigned seed = 1; seed <= 10; ++seed) {
        air::Impairments i = noise(10);
        i.seed = seed;
        i.margin_seconds = 1;
        const auto picture = received(cut, {}, i);
        EXPECT_GE(picture.lines, sent_lines - 1) << seed;
        EXPECT_LE(picture.lines, sent_lines + 1) << seed;
        longer += picture.lines > sent_lines;
    }
    EXPECT_LE(longer, 1);
}

// A picture cut short, and at once another after its header: the header's leaders and
// bits are no lines of the first picture (they were painted as 13 grey and black lines, and
// the second picture as many positions down).
TEST(FadedEnd, TakesNoLinesFromTheNextPicturesHeader) {
    for (int sent_lines : {60, 100}) {
        auto samples = demod_signals::signal(cut_short(sent_lines), {});
        const auto next = demod_signals::signal(demod_signals::scene(), with_header());
        samples.insert(samples.end(), next.begin(), next.end());
        const auto picture = demod::demodulate(air::on_air(samples, rate, noise(30)), rate, {});
        EXPECT_NEAR(picture.lines, sent_lines + encoder::lines, 1) << sent_lines;
    }
}

// A clean picture cut short, then the band's noise as loud as the signal was (a fast AGC
// that gives back the gain at once): that noise sounds the sync tone far more strongly than
// the picture's own noise would, and is no line of the picture (its 30 lines were painted).
TEST(FadedEnd, PaintsNoLouderNoiseAfterAPictureCutShort) {
    constexpr int sent_lines = 60;
    air::Impairments i = noise(40);
    i.margin_seconds = 0;
    auto samples = air::on_air(demod_signals::signal(cut_short(sent_lines), {}), rate, i);
    std::mt19937 random(1);
    std::normal_distribution<double> band_noise(127.5, air::level / std::sqrt(2.0));
    for (int n = 0; n < 2 * int(rate); ++n)
        samples.push_back(uint8_t(std::clamp(std::lround(band_noise(random)), 0L, 255L)));
    const auto picture = demod::demodulate(samples, rate, {});
    EXPECT_LE(picture.lines, sent_lines + 1);
}

// Flat grey with a white block and a black disc: only long hard edges, as drawings and
// captions have.
encoder::Gray blocks() {
    encoder::Gray p{encoder::columns, encoder::lines, {}};
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            uint8_t v = 128;
            if (x > 35 && x < 105 && y > 18 && y < 94) v = 255;
            if ((x - 160) * (x - 160) + 4 * (y - 60) * (y - 60) < 60 * 60) v = 0;
            p.pixels.push_back(v);
        }
    return p;
}

class HardEdgedBlocks : public testing::TestWithParam<WeakSignal> {};

// A weak line's span read by its strongest tone kept 1.5 pixels clear of a hard edge
// (0 dB: 96.7%, 5 dB: 98.0%); half a pixel, by which the smooth scene gains more, read the
// blocks' edges worse (96.1%, 97.5%) than the one pixel it now keeps.
TEST_P(HardEdgedBlocks, KeepTheirEdgesOnWeakLines) {
    const auto sent = received(blocks(), {}, {});
    const auto picture = received(blocks(), {}, GetParam().air);
    EXPECT_GE(agreement(sent.window, picture.window), GetParam().least_agreement);
}

INSTANTIATE_TEST_SUITE_P(Noise, HardEdgedBlocks,
                         testing::Values(WeakSignal{noise(0), 0.963}, WeakSignal{noise(5), 0.977}));

class QuietAround : public testing::TestWithParam<WeakSignal> {};

// Digital silence around a noisy picture (a squelch, a sparse recording) once outvoted the
// picture where robust measures the noise's pull on its readings: with 20 s before and
// after, 5 dB read 79.0% and 0 dB 47.0% (93.8% and 81.2% without).
TEST_P(QuietAround, ReadsAsWithout) {
    auto samples =
        air::on_air(demod_signals::signal(demod_signals::scene(), {}), rate, GetParam().air);
    const std::vector<uint8_t> quiet(size_t(20 * rate), 128);
    samples.insert(samples.begin(), quiet.begin(), quiet.end());
    samples.insert(samples.end(), quiet.begin(), quiet.end());
    const auto picture = demod::demodulate(samples, rate, {});
    EXPECT_GE(agreement(clean(false).window, picture.window), GetParam().least_agreement);
    EXPECT_EQ(shift(clean(false).window, picture.window), 0);
}

INSTANTIATE_TEST_SUITE_P(Silence, QuietAround,
                         testing::Values(WeakSignal{noise(5), 0.91}, WeakSignal{noise(0), 0.80}));

struct NoiseFirst {
    double sync_seconds;
    air::Impairments air;
    double least_agreement;
};

air::Impairments seeded(double snr_db, unsigned seed, bool faded) {
    air::Impairments i = faded ? fading(air::FadeShape::sine, 0.2, snr_db) : noise(snr_db);
    i.seed = seed;
    return i;
}

class NoiseBeforeThePicture : public testing::TestWithParam<NoiseFirst> {};

// With these seeds the band noise before the picture once sounded the sync tone where a
// sync would fall a few lines before the first: taken into the picture's grid (bridged
// to the first sync, or as a grid of its own at a period a little off, which also took the
// first syncs), it moved the picture three lines down: 58% of the pixels at 10 dB, 44%
// in a fade at 15 dB (68% for other seeds).
TEST_P(NoiseBeforeThePicture, TakesNoneOfItsSyncs) {
    demod_signals::Timing timing;
    timing.sync_seconds = GetParam().sync_seconds;
    const auto sent = received(demod_signals::scene(), timing, {});
    const auto picture = received(demod_signals::scene(), timing, GetParam().air);
    EXPECT_EQ(shift(sent.window, picture.window), 0);
    EXPECT_GE(agreement(sent.window, picture.window), GetParam().least_agreement);
}

INSTANTIATE_TEST_SUITE_P(
    Seeded, NoiseBeforeThePicture,
    testing::Values(NoiseFirst{0.007, seeded(10, 4, false), 0.93},
                    NoiseFirst{0.007, seeded(15, 4, true), 0.6},
                    NoiseFirst{encoder::sync_seconds, seeded(10, 4, false), 0.93},
                    NoiseFirst{encoder::sync_seconds, seeded(0, 4, false), 0.5}));

TEST(RobustDemodulator, MeasuresTheSignalToNoiseRatio) {
    for (double snr : {25.0, 10.0})
        EXPECT_NEAR(received(demod_signals::scene(), {}, noise(snr)).snr_db, snr, 1.5);
}

// Noise alone is no picture: nothing painted, and it says so.
TEST(RobustDemodulator, HasNoLockOnNoise) {
    std::vector<uint8_t> silence(size_t(9 * rate), 128);
    const auto picture = demod::demodulate(air::on_air(silence, rate, noise(0)), rate, {});
    EXPECT_FALSE(picture.locked);
}

} // namespace
