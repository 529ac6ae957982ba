// Tuning: nearly every SSB contact is off by some tens of hertz, which moves every tone,
// the syncs out of the sync finder's reach and every level by offset / contrast. The
// mistuning is measured from the syncs' own tone and taken out in the front end, before
// anything is read.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "dsp/line_timing.h"

namespace demod {

// Fewer syncs found than a picture's first run: no lock on a picture.
constexpr int fewest_picture_syncs = 16;

// The line timing found in the narrow band mixed as if mistuned by `shift` Hz.
struct Timing {
    double shift; // the narrow band is mixed within a few hertz of it
    Baseband narrow;
    dsp::PulsePair turn; // over the narrow band: frequencies as sent
    std::vector<Grid> grids;
    std::vector<SyncEdges> edges;

    Timing(std::span<const uint8_t> samples, double rate, double shift_hz);
    int syncs() const; // found in all grids
    // The sound card's clock against ours (1.01: lines 1% long), from the longest grid.
    double clock() const;
};

// The line timing with the mistuning (up to +-250 Hz) taken out: from the syncs where
// they are found as the samples are, else (or where those sound far from the sync tone and
// a coarse search for it explains more syncs) from that search; refined by the syncs' own
// spectrum until it moves no more than a few hertz.
Timing tuned(std::span<const uint8_t> samples, double rate);

} // namespace demod
