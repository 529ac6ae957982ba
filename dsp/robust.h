// The robust demodulator: narrow-band FM demodulation of the 8-second black-and-white
// signal with line timing locked across lines. It makes the same picture window as the
// classic decoder (geometry and palette entries), so the two can be compared pixel for
// pixel, and keeps weak and slanted signals readable.
#pragma once
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "dsp/mode.h"

namespace demod {

// The picture window and its line positions (a line painted past the last position wraps
// to the first).
constexpr int window_size = dsp::bw8.window_size;
constexpr int window_left = dsp::bw8.window_left;
constexpr int window_top = dsp::bw8.window_top;
constexpr int line_positions = dsp::bw8.line_positions;

// The decoder's settings. The level scale: entry 16 at or below black + contrast Hz,
// one entry more per contrast Hz, 79 the brightest. The sync threshold serves to count,
// as the classic decoder does, the sync-like tones before the picture, each of which moves
// the picture one line position down; a calibration header's tones are recognised and not
// counted.
struct Settings {
    int sync = 1350;
    int black = 1500;
    int contrast = 12;
};

// The sample rates it takes: the widest band it uses (up to 3050 Hz) must lie below
// half the rate.
constexpr double lowest_rate = 6100;
constexpr double highest_rate = 1000000;

// What the demodulator made of a recording and what it measured on the way.
struct Picture {
    std::vector<uint8_t> window; // row by row: palette entries 16..79, 0 where unpainted
    bool locked = false;         // line syncs enough for a picture were found
    double offset_hz = 0;        // the mistuning taken out (tones sounded this much high)
    double clock_ppm = 0;        // line periods this much longer than nominal
    double snr_db = 0;           // the tone against white noise over the whole band
    bool header = false;         // a calibration header came first; its tones are no syncs
    int lines = 0;               // line positions moved up to the last line painted
    // Where the last sync painted ends, in samples of those given (from the stretches
    // before where this one painted none; -infinity where none did).
    double painted_to = -std::numeric_limits<double>::infinity();
};

// A stretch of a longer input, demodulated with context on either side (the samples given
// hold both): only the lines whose syncs end within [own_from, own_to) (in samples of those
// given) are painted, onto `window` (what the stretches before painted; empty: a blank one),
// their line positions counted on from `lines_before`. Two stretches place a sync a sample
// or so apart: one that ends at their boundary is painted once, by the stretch before when
// it places it before own_to (it says so in `painted_to`), else by this one. Only the
// input's start counts the sync-like tones before the picture and looks for a header. The
// default: a whole input.
struct Stretch {
    double own_from = -std::numeric_limits<double>::infinity();
    double own_to = std::numeric_limits<double>::infinity();
    bool input_start = true;
    int lines_before = 0;
    std::vector<uint8_t> window;
    double painted_to = -std::numeric_limits<double>::infinity(); // Picture::painted_to before

    // Whether this stretch paints the line whose sync ends at `at`; `half_line`: half a line
    // period, far more than two stretches place a sync apart.
    bool paints(double at, double half_line) const {
        return at < own_to && at >= own_from - half_line && at > painted_to + half_line;
    }
};

// `samples` are 8-bit unsigned (zero line 128) at `rate` Hz; at other rates the
// window stays empty and unlocked.
Picture demodulate(std::span<const uint8_t> samples, double rate, Settings settings,
                   Stretch stretch = {});

// The window alone.
std::vector<uint8_t> robust_window(std::span<const uint8_t> samples, double rate,
                                   Settings settings);

} // namespace demod
