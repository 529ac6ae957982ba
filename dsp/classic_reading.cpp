#include "dsp/classic_reading.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace demod {
namespace {

constexpr double counted_sync_cycles = 8;
constexpr double first_cycles_seconds = 0.001;
constexpr double top_hz = 2400; // the highest picture tone it reads a cycle of
// Six cycles at or below the sync threshold make a line sync for the classic decoder.
constexpr double counted_as_sync_cycles = 6;
constexpr double vis_step_seconds = 0.0005;
constexpr double vis_average_seconds = 0.002; // smooths over the tone changes between bits

// The classic decoder paints a hard edge as a step: its pixels each show one cycle, from
// one side or the other; only the cycle that straddles the edge reads anywhere between.
// A pixel on a steep step between its neighbours and near one of them (within
// step_snap of the step) takes that neighbour's level.
constexpr int step_levels = 6; // a rise this steep over two pixels is an edge, not shading
constexpr double step_snap = 0.4;

} // namespace

uint8_t entry_of(double hz, const Settings& settings) {
    const double f = std::floor(hz);
    const double k = std::max(1.0, std::ceil((f - settings.black) / settings.contrast));
    return uint8_t(std::min(15.0 + k, 79.0));
}

// It counts eight sync cycles (or all the sync's cycles, when there are more) and then
// one cycle above the sync threshold; the line starts where that cycle ends, so the
// cycles it still takes from the picture delay the line start. A sound card's clock error
// stretches the cycles and the sync alike, and the start with them.
double classic_line_start(const dsp::PulsePair& turn, double end_of_sync, double sync_length,
                          double clock) {
    const double rate = turn.rate();
    const double sync_cycles = sync_hz / clock * sync_length / rate;
    const double cycles = std::max(counted_sync_cycles, std::floor(sync_cycles)) + 1 - sync_cycles;
    const auto hz = turn.frequency(end_of_sync, end_of_sync + first_cycles_seconds * clock * rate);
    const double first_hz =
        std::clamp(hz.value_or(centre_hz / clock), sync_hz / clock, top_hz / clock);
    return end_of_sync + cycles / first_hz * rate;
}

void paint_steps(uint8_t* row) {
    const std::vector<uint8_t> smooth(row, row + window_size);
    for (int c = 1; c + 1 < window_size; ++c) {
        const int low = std::min(smooth[c - 1], smooth[c + 1]);
        const int high = std::max(smooth[c - 1], smooth[c + 1]);
        if (low == 0 || high - low < step_levels) continue;
        const double up = double(smooth[c] - low) / (high - low);
        if (up > 0 && up < step_snap) row[c] = row[c + window_size] = uint8_t(low);
        if (up < 1 && up > 1 - step_snap) row[c] = row[c + window_size] = uint8_t(high);
    }
}

// At least six cycles at or below `sync` Hz and within the band, each ended by a higher
// tone before the picture's first sync begins.
int syncs_before(const dsp::PulsePair& narrow_turn, double picture_start, int sync) {
    const double rate = narrow_turn.rate();
    const double step = vis_step_seconds * rate;
    const double shortest = counted_as_sync_cycles / sync_hz * rate;
    int runs = 0;
    double run = 0;
    const double average = vis_average_seconds * rate;
    for (double t = 0; t + average <= picture_start; t += step) {
        // Below the narrow band is no tone: silence's offset from the zero line leaks
        // through as 0 Hz.
        const auto hz = narrow_turn.frequency(t, t + average);
        if (hz && *hz <= sync && *hz >= centre_hz - sync_cutoff_hz) {
            run += step;
            continue;
        }
        runs += run >= shortest;
        run = 0;
    }
    return runs;
}

} // namespace demod
