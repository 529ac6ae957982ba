// The robust demodulator over long inputs, taken in stretches as they arrive, and
// qv8-decode's robust decode, which falls back on the classic decoder without a lock.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <ostream>

#include "demod_compare.h"
#include "demod_signals.h"
#include "receiver/receiver.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr unsigned rate = 8000;

// The scene's picture and its negative, each sent alone (8 seconds).
Bytes picture_signal(bool negative) {
    encoder::Gray picture = demod_signals::scene();
    if (negative)
        for (uint8_t& v : picture.pixels)
            v = uint8_t(255 - v);
    return demod_signals::signal(picture, {}, rate);
}

// Silence of `seconds` with the pictures placed at their starts, under white noise.
Bytes recording(double seconds, std::initializer_list<std::pair<double, bool>> pictures) {
    Bytes samples(size_t(seconds * rate), 128);
    for (const auto& [start, negative] : pictures) {
        const Bytes picture = picture_signal(negative);
        std::copy(picture.begin(), picture.end(), samples.begin() + long(start * rate));
    }
    return demod_signals::with_noise(samples, 20);
}

// Fed in uneven pieces, as a stream arrives.
demod::Picture streamed(const Bytes& samples) {
    receiver::RobustStream stream(rate, {});
    for (size_t at = 0; at < samples.size(); at += 4099)
        stream.add(std::span(samples).subspan(at, std::min<size_t>(4099, samples.size() - at)));
    return stream.finish();
}

void expect_same_measures(const demod::Picture& streamed, const demod::Picture& whole) {
    EXPECT_EQ(streamed.locked, whole.locked);
    EXPECT_EQ(streamed.header, whole.header);
    EXPECT_NEAR(streamed.offset_hz, whole.offset_hz, 1);
    EXPECT_NEAR(streamed.snr_db, whole.snr_db, 1);
}

// An input of one stretch and the context after it is demodulated whole, as it always was.
TEST(RobustStream, AnInputOfOneStretchIsDemodulatedWhole) {
    const receiver::Stretches stretches;
    const Bytes samples =
        recording(stretches.own_seconds + stretches.context_seconds, {{2, false}, {30, true}});
    const demod::Picture whole = demod::demodulate(samples, rate, {});
    const demod::Picture parts = streamed(samples);
    EXPECT_EQ(parts.window, whole.window);
    EXPECT_EQ(parts.lines, whole.lines);
    EXPECT_EQ(parts.locked, whole.locked);
    EXPECT_EQ(parts.offset_hz, whole.offset_hz);
    EXPECT_EQ(parts.clock_ppm, whole.clock_ppm);
    EXPECT_EQ(parts.snr_db, whole.snr_db);
}

// Longer inputs: each stretch paints the lines whose syncs end in it, their positions
// counted on from the stretch before, so the window is the one the whole input gives (but
// for single pixels in the noise: each stretch measures the noise and the tone afresh): for
// pictures in different stretches, a picture across a stretch's end, and a picture only
// after the first stretch (the lock and the measurements come from the stretch that has
// it).
struct LongCase {
    const char* name;
    double seconds;
    std::optional<double> first_picture; // the scene, from this second
    double second_picture;               // its negative
};

void PrintTo(const LongCase& c, std::ostream* os) {
    *os << c.name;
}

class RobustStreamLong : public testing::TestWithParam<LongCase> {};

TEST_P(RobustStreamLong, PaintsTheWindowOfTheWholeInput) {
    const LongCase& c = GetParam();
    const Bytes samples =
        c.first_picture
            ? recording(c.seconds, {{*c.first_picture, false}, {c.second_picture, true}})
            : recording(c.seconds, {{c.second_picture, true}});
    const demod::Picture whole = demod::demodulate(samples, rate, {});
    const demod::Picture parts = streamed(samples);
    EXPECT_EQ(parts.lines, whole.lines);
    EXPECT_GE(parts.lines, (c.first_picture ? 2 : 1) * encoder::lines);
    EXPECT_GE(demod_compare::agreement(whole.window, parts.window), 0.99);
    EXPECT_GE(demod_compare::agreement(parts.window, whole.window), 0.99);
    expect_same_measures(parts, whole);
}

INSTANTIATE_TEST_SUITE_P(RobustStream, RobustStreamLong,
                         testing::Values(LongCase{"fifty_seconds_apart", 62, 1, 51},
                                         LongCase{"across_a_stretch_end", 60, 1, 36},
                                         LongCase{"after_the_first_stretch", 64, std::nullopt, 53}),
                         [](const auto& test) { return std::string(test.param.name); });

// A sync that ends at a stretch's end: the stretch before and the one after place it a
// few tenths of a sample apart, and where they place it on either side of the end, it was
// painted by both (a line too many below it) or by neither (one too few). Short stretches
// put two ends in one picture, each on a sync; the picture is placed (a whole sample, and
// the sender's clock off by the rest) so that the first of those syncs ends `samples`
// after the stretch's end, in noise, with the sender's clock on time or 1% off.
struct Boundary {
    const char* name;
    double samples;
    double clock_error = 0;
};

void PrintTo(const Boundary& c, std::ostream* os) {
    *os << c.name;
}

class RobustStreamBoundary : public testing::TestWithParam<Boundary> {};

TEST_P(RobustStreamBoundary, PaintsASyncAtAStretchEndOnce) {
    const receiver::Stretches stretches{3, 2};
    const Boundary& c = GetParam();
    const double to_sync_end = (44 * encoder::line_seconds + encoder::sync_seconds) * rate;
    const double start =
        2 * stretches.own_seconds * rate + c.samples - to_sync_end * (1 + c.clock_error);
    const double whole_start = std::floor(start);
    const double clock_error = c.clock_error + (start - whole_start) / to_sync_end;
    const Bytes picture =
        demod_signals::signal(demod_signals::scene(), {.clock_error = clock_error}, rate);
    Bytes silence(size_t(16 * rate), 128);
    std::copy(picture.begin(), picture.end(), silence.begin() + long(whole_start));
    const Bytes samples = demod_signals::with_noise(silence, 20);

    const demod::Picture whole = demod::demodulate(samples, rate, {});
    receiver::RobustStream stream(rate, {}, stretches);
    stream.add(samples);
    const demod::Picture parts = stream.finish();
    EXPECT_EQ(parts.lines, whole.lines);
    EXPECT_GE(demod_compare::agreement(whole.window, parts.window), 0.99);
    EXPECT_GE(demod_compare::agreement(parts.window, whole.window), 0.99);
}

INSTANTIATE_TEST_SUITE_P(RobustStream, RobustStreamBoundary,
                         testing::Values(Boundary{"on_it", 0}, Boundary{"three_tenths_after", 0.3},
                                         Boundary{"four_tenths_after", 0.4},
                                         Boundary{"half_after", 0.5}, Boundary{"a_sample_after", 1},
                                         Boundary{"two_tenths_after_clock_slow", 0.2, 0.01},
                                         Boundary{"four_tenths_after_clock_slow", 0.4, 0.01},
                                         Boundary{"four_tenths_after_clock_fast", 0.4, -0.01},
                                         Boundary{"six_tenths_after_clock_fast", 0.6, -0.01}),
                         [](const auto& test) { return std::string(test.param.name); });

// Without a lock anywhere (a few lines are no picture's run of syncs) the window is the
// classic decoder's of the same samples, and the decode says so; where neither paints,
// nothing was decoded.
TEST(RobustDecode, FallsBackOnTheClassicDecoderWithoutALock) {
    const Bytes whole = picture_signal(false);
    const Bytes few_lines(whole.begin(), whole.begin() + long(10 * encoder::line_seconds * rate));
    std::string error;
    bool classic_used = false;
    const auto window =
        receiver::decode_robust(audio_input::pull_from(few_lines), rate, {}, classic_used, error);
    ASSERT_TRUE(window) << error;
    EXPECT_TRUE(classic_used);
    EXPECT_EQ(window->entries, demod_compare::classic_window(few_lines, rate));

    const Bytes silence(size_t(5 * rate), 128);
    EXPECT_FALSE(
        receiver::decode_robust(audio_input::pull_from(silence), rate, {}, classic_used, error));
    EXPECT_FALSE(classic_used);
    EXPECT_EQ(error, "nothing was decoded");
}

} // namespace
