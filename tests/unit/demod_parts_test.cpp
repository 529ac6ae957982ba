// The robust demodulator's parts on their own: the front end and the estimator reading the
// encoder's header, the line timing's fit, the classic decoder's palette entries.
#include <gtest/gtest.h>

#include <cmath>

#include "dsp/classic_reading.h"
#include "dsp/line_timing.h"
#include "dsp/signal.h"
#include "tests/unit/demod_signals.h"

namespace {

constexpr dsp::Mode m = dsp::bw8;
constexpr double rate = demod_signals::rate;

// The encoder sends the table's header and lines: each tone read in the middle of its time.
TEST(ModeTable, TheEncoderSendsItsHeaderAndLines) {
    const auto samples = encoder::signal(demod_signals::scene(), rate, true);
    const double header_seconds = 2 * m.leader_seconds + m.break_seconds + 10 * m.bit_seconds;
    EXPECT_EQ(samples.size(),
              size_t(std::llround((header_seconds + m.lines / m.lines_per_second) * rate)));
    const demod::Baseband band = demod::baseband(samples, rate, 1300);
    const dsp::PulsePair turn(band.z, band.rate, demod::centre_hz);
    const auto tone_at = [&](double seconds) {
        const double u = seconds * band.rate;
        return turn.frequency(u - 0.002 * band.rate, u + 0.002 * band.rate).value_or(0);
    };
    std::vector<std::pair<double, double>> expected{
        {m.leader_seconds / 2, m.leader_hz},
        {m.leader_seconds + m.break_seconds / 2, m.sync_hz},
        {m.leader_seconds * 1.5 + m.break_seconds, m.leader_hz}};
    // Start bit, code 0x02 least significant bit first, odd ones made even, stop bit.
    const double bits = 2 * m.leader_seconds + m.break_seconds;
    const double code_tones[] = {m.sync_hz, m.zero_hz, m.one_hz,  m.zero_hz, m.zero_hz,
                                 m.zero_hz, m.zero_hz, m.zero_hz, m.one_hz,  m.sync_hz};
    for (int bit = 0; bit < 10; ++bit)
        expected.push_back({bits + (bit + 0.5) * m.bit_seconds, code_tones[bit]});
    expected.push_back({header_seconds + m.sync_seconds() / 2, m.sync_hz});
    for (const auto& [seconds, hz] : expected)
        EXPECT_NEAR(tone_at(seconds), hz, 15) << seconds << " s";
    EXPECT_EQ(m.vis_code, 0x02);
    EXPECT_EQ(2 * m.line_positions + 1, m.window_size);
}

class LineTiming : public testing::TestWithParam<double> {};

// A sound card's clock error: one grid over every line, its period the sender's.
TEST_P(LineTiming, FitsTheLinePeriod) {
    const double clock_error = GetParam();
    const auto samples =
        demod_signals::signal(demod_signals::scene(), {.clock_error = clock_error});
    const demod::Baseband narrow = demod::baseband(samples, rate, demod::sync_cutoff_hz);
    const auto grids = demod::line_grids(narrow);
    ASSERT_EQ(grids.size(), 1u);
    EXPECT_EQ(grids[0].last - grids[0].first + 1, m.lines);
    EXPECT_NEAR(grids[0].period, m.line_seconds() * narrow.rate * (1 + clock_error), 0.05);
    const dsp::PulsePair turn(narrow.z, narrow.rate, demod::centre_hz);
    const demod::SyncEdges edges = demod::sync_edges(turn, grids[0]);
    EXPECT_NEAR(edges.length, m.sync_seconds() * narrow.rate * (1 + clock_error), 2);
    EXPECT_NEAR(demod::picture_start(grids[0], edges), 0, 2);
}

INSTANTIATE_TEST_SUITE_P(ClockErrors, LineTiming, testing::Values(0.0, 0.01, -0.02));

TEST(LineTiming, FindsNoPictureInSilence) {
    const std::vector<uint8_t> silence(size_t(rate) * 3, 128);
    EXPECT_TRUE(demod::line_grids(demod::baseband(silence, rate, demod::sync_cutoff_hz)).empty());
}

struct Entry {
    double hz;
    demod::Settings settings;
    uint8_t entry;
};

void PrintTo(const Entry& e, std::ostream* os) {
    *os << e.hz << " Hz, black " << e.settings.black << ", contrast " << e.settings.contrast;
}

class PaletteEntry : public testing::TestWithParam<Entry> {};

TEST_P(PaletteEntry, StepsByContrastFromBlack) {
    EXPECT_EQ(demod::entry_of(GetParam().hz, GetParam().settings), GetParam().entry);
}

INSTANTIATE_TEST_SUITE_P(Levels, PaletteEntry,
                         testing::Values(Entry{1200, {}, 16}, Entry{1512, {}, 16},
                                         Entry{1512.9, {}, 16}, Entry{1513, {}, 17},
                                         Entry{1524, {}, 17}, Entry{1525, {}, 18},
                                         Entry{2256, {}, 78}, Entry{2257, {}, 79},
                                         Entry{2400, {}, 79}, Entry{1470, {1350, 1450, 20}, 16},
                                         Entry{1471, {1350, 1450, 20}, 17}));

// The classic decoder reads a quiet tone low: each cycle late by the time the tone takes to
// fall one sample step, and by at most one sample.
TEST(ClassicReading, ReadsQuietTonesLow) {
    const double hz = 2300;
    const demod::ClassicReading loud{100, rate}, quiet{10, rate}, faint{0.5, rate};
    EXPECT_NEAR(quiet.reads(hz), hz / (1 + hz / (dsp::two_pi * hz * 10)), 1e-9);
    EXPECT_GT(loud.reads(hz), hz * 0.998);
    EXPECT_LT(quiet.reads(hz), loud.reads(hz));
    EXPECT_NEAR(faint.reads(hz), hz / (1 + hz / rate), 1e-9);
}

} // namespace
