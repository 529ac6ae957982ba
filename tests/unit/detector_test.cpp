// The picture detector on synthetic recordings: what it finds, where each picture starts
// and how many lines it has.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "dsp/detector.h"
#include "tests/unit/air_signals.h"
#include "tests/unit/band_signal.h"
#include "tests/unit/demod_signals.h"

namespace {

constexpr double rate = 12048;
constexpr double amplitude = 0.6;

struct Found {
    double start; // seconds
    int lines;
};

struct Case {
    std::string name;
    std::function<std::vector<Found>(band::Recording&)> send; // returns the truth
    double rate = ::rate;
};

std::vector<Found> detect(const std::vector<uint8_t>& samples, double at_rate) {
    detector::Detector d(at_rate);
    std::vector<detector::Event> events;
    // Odd-sized pieces, as a pipe hands them out.
    for (size_t at = 0; at < samples.size(); at += 1237)
        d.feed(samples.data() + at, std::min<size_t>(1237, samples.size() - at), events);
    d.finish(events);
    std::vector<Found> found;
    for (const auto& e : events)
        if (e.kind == detector::Event::ended)
            found.push_back({e.picture.start / at_rate, e.picture.lines});
    return found;
}

std::vector<Found> one(band::Recording& r, const band::Sender& s) {
    r.silence(0.5);
    const double start = r.picture(s, amplitude);
    r.silence(1.0);
    return {{start, s.lines}};
}

// One picture fading 20 dB deep (the recording's gain swings between 0 and -20 dB) in
// noise `snr_db` under the peaks.
std::vector<Found> faded(band::Recording& r, air::FadeShape shape, double hz, double snr_db) {
    auto truth = one(r, {});
    air::Impairments fade;
    fade.fade = shape;
    fade.fade_db = 20;
    fade.fade_hz = hz;
    auto& values = r.values();
    const auto gains = air::fade_db(values.size(), rate, fade);
    for (size_t n = 0; n < values.size(); ++n)
        values[n] *= float(std::pow(10, gains[n] / 20));
    r.add_noise(band::noise_for(amplitude, snr_db, rate));
    return truth;
}

// A picture of gray with a black left edge and a black post as wide as a sync a third of
// the way across, sent `offset_hz` off tune, in noise `snr_db` under it: the post repeats
// at the lines' cadence.
std::vector<Found> post(band::Recording& r, double offset_hz, double snr_db) {
    r.silence(0.5);
    const double start = r.seconds();
    for (int line = 0; line < 120; ++line) {
        r.tone(1200 + offset_hz, 0.007, amplitude);
        r.tone(1500 + offset_hz, 0.010, amplitude);
        r.tone(1900 + offset_hz, 0.010, amplitude);
        r.tone(1500 + offset_hz, 0.007, amplitude);
        r.tone(1900 + offset_hz, 1 / 15.0 - 0.034, amplitude);
    }
    r.silence(1.0);
    r.add_noise(band::noise_for(amplitude, snr_db, rate));
    return {{start, 120}};
}

class DetectorCase : public ::testing::TestWithParam<Case> {};

TEST_P(DetectorCase, FindsEachPictureAtItsFirstSync) {
    band::Recording r(GetParam().rate);
    const auto truth = GetParam().send(r);
    const auto found = detect(r.samples(), GetParam().rate);
    ASSERT_EQ(found.size(), truth.size());
    for (size_t i = 0; i < truth.size(); ++i) {
        EXPECT_NEAR(found[i].start, truth[i].start, 0.002) << "picture " << i;
        EXPECT_EQ(found[i].lines, truth[i].lines) << "picture " << i;
    }
}

const Case cases[] = {
    {"Clean7ms", [](band::Recording& r) { return one(r, {}); }},
    {"Sync6ms", [](band::Recording& r) { return one(r, {.sync_seconds = 0.006}); }},
    {"Sync5ms", [](band::Recording& r) { return one(r, {.sync_seconds = 0.005}); }},
    {"ClockFast", [](band::Recording& r) { return one(r, {.clock = 0.99}); }},
    {"ClockSlow", [](band::Recording& r) { return one(r, {.clock = 1.01}); }},
    {"ClockFast3Percent", [](band::Recording& r) { return one(r, {.clock = 0.97}); }},
    {"ClockSlow3AndAHalfPercent", [](band::Recording& r) { return one(r, {.clock = 1.035}); }},
    {"FadingSlowly", [](band::Recording& r) { return faded(r, air::FadeShape::sine, 0.2, 30); }},
    {"FadingTwiceASecond",
     [](band::Recording& r) { return faded(r, air::FadeShape::sine, 2, 30); }},
    {"FadingAtRandom", [](band::Recording& r) { return faded(r, air::FadeShape::random, 1, 30); }},
    {"WithHeader", [](band::Recording& r) { return one(r, {.header = true}); }},
    {"At44100", [](band::Recording& r) { return one(r, {}); }, 44100},
    {"At8000", [](band::Recording& r) { return one(r, {.sync_seconds = 0.006}); }, 8000},
    {"CutShort", [](band::Recording& r) { return one(r, {.lines = 40}); }},
    {"TooShort",
     [](band::Recording& r) {
         one(r, {.lines = 12});
         return std::vector<Found>{};
     }},
    {"BackToBack",
     [](band::Recording& r) {
         r.silence(0.3);
         const double first = r.picture({}, amplitude);
         r.silence(0.12); // under two line periods
         const double second = r.picture({.sync_seconds = 0.006}, amplitude);
         r.silence(0.5);
         return std::vector<Found>{{first, 120}, {second, 120}};
     }},
    {"BackToBackWithHeader",
     [](band::Recording& r) {
         r.silence(0.3);
         const double first = r.picture({}, amplitude);
         const double second = r.picture({.header = true}, amplitude);
         r.silence(0.5);
         return std::vector<Found>{{first, 120}, {second, 120}};
     }},
    {"LongerThanTheWindow",
     [](band::Recording& r) {
         r.silence(0.3);
         const double start = r.picture({.lines = 200}, amplitude);
         r.silence(0.5);
         // The window holds 128 lines: the rest is a picture of its own.
         return std::vector<Found>{{start, 128}, {start + 128 / 15.0, 72}};
     }},
    {"Carrier",
     [](band::Recording& r) {
         r.tone(1200, 20, amplitude);
         return std::vector<Found>{};
     }},
    {"Speech",
     [](band::Recording& r) {
         r.speech(30, amplitude);
         r.add_noise(band::noise_for(amplitude, 20, rate));
         return std::vector<Found>{};
     }},
    {"Noise",
     [](band::Recording& r) {
         r.silence(30);
         r.add_noise(0.2);
         return std::vector<Found>{};
     }},
    // Pulses under the sync threshold but off the sync tone four and eight line periods
    // before the picture, in a 15 dB band (another station's keying, a header's 1300 Hz
    // bits): no syncs of the picture's. Reaching back over gaps of up to twelve line
    // periods, as if a fade had taken the syncs between, the picture began 8 lines early.
    {"SparsePulsesBefore",
     [](band::Recording& r) {
         r.silence(0.5);
         for (int pulse = 0; pulse < 2; ++pulse) {
             r.tone(1300, 0.007, amplitude / 2);
             r.silence(4 / 15.0 - 0.007);
         }
         const double start = r.picture({}, amplitude);
         r.silence(1.0);
         r.add_noise(band::noise_for(amplitude, 15, rate));
         return std::vector<Found>{{start, 120}};
     }},
    // The post sounds as low as the syncs of a sender tuned far high: it is not taken for
    // them, tuned or tuned low, where its pulses fall clearly under the higher threshold.
    {"BlackPost", [](band::Recording& r) { return post(r, 0, 15); }},
    {"BlackPostTunedALittleLow", [](band::Recording& r) { return post(r, -50, 12); }},
    {"BlackPostTunedLow", [](band::Recording& r) { return post(r, -100, 10); }},
    {"BlackPostTunedLowAt5dB", [](band::Recording& r) { return post(r, -100, 5); }},
    {"PictureAt10dB",
     [](band::Recording& r) {
         auto truth = one(r, {.header = true});
         r.add_noise(band::noise_for(amplitude, 10, rate));
         return truth;
     }},
};

INSTANTIATE_TEST_SUITE_P(Detector, DetectorCase, ::testing::ValuesIn(cases),
                         [](const auto& c) { return c.param.name; });

struct Fade {
    std::string name;
    air::FadeShape shape;
    double hz;
    double snr_db;
};

class DetectorInAFade : public ::testing::TestWithParam<Fade> {};

// In noise a fade's deepest syncs are lost: the picture is still one, from its first line
// (within a line period) and with all but a couple of its lines. At 15 dB the troughs lie
// 5 dB under the noise: pictures began up to 21 lines late and lost their last lines.
TEST_P(DetectorInAFade, FindsThePictureWhole) {
    band::Recording r(rate);
    const auto truth = faded(r, GetParam().shape, GetParam().hz, GetParam().snr_db);
    const auto found = detect(r.samples(), rate);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_NEAR(found[0].start, truth[0].start, 1 / 15.0);
    EXPECT_GE(found[0].lines, 118);
}

const Fade fades[] = {
    {"Sine1HzAt20dB", air::FadeShape::sine, 1, 20},
    {"Sine2HzAt15dB", air::FadeShape::sine, 2, 15},
    {"Sine02HzAt15dB", air::FadeShape::sine, 0.2, 15},
    {"Random02HzAt15dB", air::FadeShape::random, 0.2, 15},
    {"Random1HzAt15dB", air::FadeShape::random, 1, 15},
};

INSTANTIATE_TEST_SUITE_P(Detector, DetectorInAFade, ::testing::ValuesIn(fades),
                         [](const auto& c) { return c.param.name; });

// A sound card's clock moves the tones as well as the lines: a sender's 67 ms lines on a
// card 3% slow (lines 3.5% long) were found nowhere.
TEST(Detector, FindsLongLinesOnASlowCard) {
    air::Impairments card;
    card.clock_error = 0.03;
    card.snr_db = 30;
    const auto sent = demod_signals::signal(demod_signals::scene(), {.line_seconds = 0.067});
    const auto found = detect(air::on_air(sent, demod_signals::rate, card), demod_signals::rate);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_NEAR(found[0].start, card.margin_seconds, 0.002);
    EXPECT_EQ(found[0].lines, 120);
}

constexpr double header_seconds = 0.910;

// What the detector finds in a picture (after a header unless `header` is false) on the air.
std::vector<Found> found_on_air(const air::Impairments& air, bool header = true) {
    const auto sent = demod_signals::signal(demod_signals::scene(), {.header = header});
    return detect(air::on_air(sent, demod_signals::rate, air), demod_signals::rate);
}

// The picture starts at its first sync with all its lines.
void expect_found_whole(const air::Impairments& air, bool header = true) {
    const auto found = found_on_air(air, header);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_NEAR(found[0].start, air.margin_seconds + (header ? header_seconds : 0), 0.002);
    EXPECT_EQ(found[0].lines, 120);
}

class DetectorBesideACarrier : public ::testing::TestWithParam<double> {};

// A steady carrier as strong as the picture drew every frequency read in the syncs above
// the threshold: nothing was found.
TEST_P(DetectorBesideACarrier, FindsThePicture) {
    air::Impairments air;
    air.carrier_db = 0;
    air.carrier_hz = GetParam();
    air.snr_db = 20;
    expect_found_whole(air);
}

INSTANTIATE_TEST_SUITE_P(Detector, DetectorBesideACarrier,
                         ::testing::Values(1500, 1900, 2000, 2400));

struct Mistune {
    std::string name;
    double hz;
    double snr_db;
    bool header = true;
};

class DetectorMistuned : public ::testing::TestWithParam<Mistune> {};

// Mistuned low, a header's bits sound near the sync tone: none of them is taken for a line.
// Mistuned 175 Hz high or more, the syncs sound over the sync threshold: nothing was found;
// at 250 Hz with a header, the weak noise after the picture added two lines to it.
TEST_P(DetectorMistuned, FindsThePicture) {
    air::Impairments air;
    air.mistune_hz = GetParam().hz;
    air.snr_db = GetParam().snr_db;
    expect_found_whole(air, GetParam().header);
}

const Mistune mistunes[] = {
    {"Low150", -150, 30},
    {"Low60", -60, 30},
    {"High150", 150, 30},
    {"High150At15dB", 150, 15},
    {"High175", 175, 30},
    {"High175At15dB", 175, 15},
    {"High175NoHeader", 175, 30, false},
    {"High175NoHeaderAt15dB", 175, 15, false},
    {"High200", 200, 30},
    {"High200At15dB", 200, 15},
    {"High200NoHeader", 200, 30, false},
    {"High200NoHeaderAt15dB", 200, 15, false},
    {"High250", 250, 30},
    {"High250At15dB", 250, 15},
    {"High250NoHeader", 250, 30, false},
    {"High250NoHeaderAt15dB", 250, 15, false},
    {"Low250", -250, 30},
    {"Low250NoHeaderAt15dB", -250, 15, false},
};

INSTANTIATE_TEST_SUITE_P(Detector, DetectorMistuned, ::testing::ValuesIn(mistunes),
                         [](const auto& c) { return c.param.name; });

// Tuned high, a slow fade's weak syncs carry the picture on as tuned ones do (the noise
// after a picture, as weak again and under the higher threshold far more often, does not):
// without them the fade's syncs began a second picture 91 lines in.
TEST(Detector, FindsAPictureTunedHighWholeInASlowFade) {
    air::Impairments air;
    air.mistune_hz = 200;
    air.snr_db = 30;
    air.fade = air::FadeShape::sine;
    air.fade_db = 20;
    air.fade_hz = 0.2;
    const auto found = found_on_air(air);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_NEAR(found[0].start, air.margin_seconds + header_seconds, 1 / 15.0);
    EXPECT_GE(found[0].lines, 118);
}

TEST(Detector, ReportsTheStartWhileReceiving) {
    band::Recording r(rate);
    r.silence(0.2);
    r.picture({.lines = 30}, amplitude);
    const auto samples = r.samples();
    detector::Detector d(rate);
    std::vector<detector::Event> events;
    const size_t twenty_lines = size_t(20 / 15.0 * rate) + size_t(0.2 * rate);
    d.feed(samples.data(), twenty_lines, events);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, detector::Event::started);
    EXPECT_TRUE(d.receiving());
    EXPECT_GE(d.lines(), 16);
}

} // namespace
