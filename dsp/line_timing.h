// The robust demodulator's line timing: line syncs found by a matched filter on the sync
// tone (the share of the band's power at 1200 Hz over 5 ms), tracked on a straight time
// line whose period is fitted by least squares, so a sound card's clock error gives no
// slant and a sync lost in noise is bridged by the fit instead of breaking the picture.
// Times are in baseband samples.
#pragma once
#include <vector>

#include "dsp/front_end.h"
#include "dsp/pulse_pair.h"

namespace demod {

constexpr double sync_hz = dsp::bw8.sync_hz;
constexpr double line_seconds = dsp::bw8.line_seconds();
constexpr double pixel_seconds = dsp::bw8.pixel_seconds();
// The steady part of every sync in use: from this long before its end ...
constexpr double sync_check_from_end_seconds = 0.0045;
// ... to this long before it.
constexpr double sync_check_until_end_seconds = 0.0005;

// Syncs on a straight time line: line k's sync candidate at start + period * k.
struct Grid {
    double start = 0;
    double period = 0;
    int first = 0; // first and last line with a sync found
    int last = 0;
    int found = 0;
    double time(double k) const { return start + period * k; }
    // The sound card's clock against ours (1.01: lines 1% long), which stretches time and
    // tones alike, as the fitted period measures it; `rate`: of the grid's times.
    double clock(double rate) const { return period / (line_seconds * rate); }
};

// A grid's sync as the lines show it together: where the sync ends (relative to the
// grid's candidates) and how long it lasts.
struct SyncEdges {
    double end = 0;
    double length = 0;
};

// The pictures' line timing in the narrow band (front end at sync_cutoff_hz): from the
// earliest sync not yet explained, greedily, the grid that explains most syncs (unless one
// from a later sync within it explains many more); in order.
// The syncs are looked for at `sync_tone_hz` in the band (elsewhere when mistuned).
std::vector<Grid> line_grids(const Baseband& narrow, double sync_tone_hz = sync_hz);

// The sync's edges from all the grid's lines folded together; `turn` over the narrow band.
SyncEdges sync_edges(const dsp::PulsePair& turn, const Grid& grid);

// The end of line k's sync.
inline double sync_end(const Grid& grid, const SyncEdges& edges, int k) {
    return grid.time(k) + edges.end;
}

// Where the sync after line k's begins: line k's picture lies between the two.
inline double next_sync_start(const Grid& grid, const SyncEdges& edges, int k) {
    return sync_end(grid, edges, k) + grid.period - edges.length;
}

// Where the first line's sync begins.
inline double picture_start(const Grid& grid, const SyncEdges& edges) {
    return sync_end(grid, edges, grid.first) - edges.length;
}

// Drops from either end of the grid the lines whose sync does not sound the sync tone (a
// candidate that only happens to fall in line, such as the end of a VIS bit).
void trim(Grid& grid, const dsp::PulsePair& turn, const SyncEdges& edges);

// Every line with a sync found, in order: visit(grid, edges, k).
template <class Visit>
void for_each_line(const std::vector<Grid>& grids, const std::vector<SyncEdges>& edges,
                   Visit visit) {
    for (size_t g = 0; g < grids.size(); ++g)
        for (int k = grids[g].first; k <= grids[g].last; ++k)
            visit(grids[g], edges[g], k);
}

} // namespace demod
