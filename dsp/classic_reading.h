// How the classic decoder reads the signal, modelled so that the robust demodulator paints
// the same picture: which tone it reads for a frequency, which palette entry that shows,
// where it starts and ends a line, how it paints a hard edge, and which tones before the
// picture it takes for line syncs. Times are in baseband samples at the turn's rate.
#pragma once
#include <cstdint>

#include "dsp/line_timing.h"
#include "dsp/robust.h"

namespace demod {

// The classic decoder counts eight sync cycles before a line starts, and paints into the
// next sync until it has counted four sync cycles (the one that holds the change to sync
// counts about half the time). Each of its pixels shows one cycle centred on the pixel's
// time, about two pixels long.
constexpr double column_lag_pixels = 0.75; // found by comparing the two decoders' pictures
constexpr double painted_into_sync_seconds = 4.5 / sync_hz;
// A pixel centred this close before the next sync shows the cycle that runs into the
// sync, which reads at or below the sync threshold.
constexpr double sync_reached_pixels = 0.5;
constexpr int last_column = 256;

// The frequency the classic decoder reads for a tone: it ends a half-cycle where the
// falling samples cross 127 but times the next one from where they cross 128, so every
// cycle is too long by the time the tone takes to fall one step, 1 / (2 pi f amplitude)
// seconds for `amplitude` steps, and at most one sample (the samples fall at least one
// step across the crossing). At 40 steps that lowers every reading by 0.4%, most of a
// level at the top of the scale.
struct ClassicReading {
    double amplitude;   // of the tone, in sample steps
    double sample_rate; // of the samples it times
    double reads(double hz) const {
        const double fall = dsp::two_pi * hz * amplitude; // steps per second
        const double late = fall > sample_rate ? 1 / fall : 1 / sample_rate;
        return hz / (1 + hz * late);
    }
};

// The palette entry for a frequency read: 16 up to black + contrast, one more for each
// contrast Hz above, 79 at the top.
uint8_t entry_of(double hz, const Settings& settings);

// Where the classic decoder starts a line whose sync ends at `end_of_sync` and lasts
// `sync_length`, as it would at the mode's own clock (`clock`: the sound card's against it).
double classic_line_start(const dsp::PulsePair& turn, double end_of_sync, double sync_length,
                          double clock);

// A window row (window_size entries, 0 unpainted) with its hard edges made steps as the
// classic decoder paints them; the row below it takes the same change.
void paint_steps(uint8_t* row);

// The runs of sync-like tone before `picture_start` that the classic decoder takes for
// line syncs (a VIS header's break and bits), for its sync threshold `sync` (Hz).
int syncs_before(const dsp::PulsePair& narrow_turn, double picture_start, int sync);

} // namespace demod
