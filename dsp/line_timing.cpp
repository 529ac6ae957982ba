#include "dsp/line_timing.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "dsp/oscillator.h"

namespace demod {
namespace {

using Complex = std::complex<double>;

constexpr double sync_window_seconds = 0.005; // shorter than every sync in use (6 and 7 ms)
constexpr double sync_share = 0.5;            // of the band's power at the sync tone
constexpr double shortest_sync_seconds = 0.001;
constexpr double period_tolerance = 0.04; // clock error the tracker accepts (sender and card)
constexpr double sync_tolerance_seconds = 0.001;
constexpr int pair_span_lines = 8;       // a period is first guessed from two syncs this close
constexpr int longest_bridge_lines = 10; // lines without a sync before a picture is over
constexpr int fewest_syncs = 6;          // fewer found syncs are no picture
constexpr double default_sync_seconds = 0.007;
constexpr double sync_check_hz = 50;
constexpr int overtaken_by = 2; // a later grid explaining over this many times the syncs wins

// The share of the band's power at the sync tone (at `tone_hz` in the band) over the
// window that ends at each sample: 1 inside a sync, near 0 in the picture.
std::vector<double> sync_share_of(const Baseband& b, double tone_hz) {
    const auto window = size_t(std::lround(sync_window_seconds * b.rate));
    dsp::Phasor<double> to_sync(centre_hz - tone_hz, b.rate);
    std::vector<Complex> tone(b.z.size() + 1);
    std::vector<double> power(b.z.size() + 1);
    for (size_t m = 0; m < b.z.size(); ++m) {
        tone[m + 1] = tone[m] + to_sync.mix(Complex(b.z[m]));
        power[m + 1] = power[m] + std::norm(Complex(b.z[m]));
        if (m % dsp::level_steps == 0) to_sync.keep_level();
    }
    std::vector<double> share(b.z.size());
    for (size_t m = window; m <= b.z.size(); ++m) {
        const double total = power[m] - power[m - window];
        if (total > 0)
            share[m - 1] = std::norm(tone[m] - tone[m - window]) / (total * double(window));
    }
    return share;
}

// Where each run of sync tone ends: where its share falls through sync_share, about
// 1.5 ms after the sync itself ends.
std::vector<double> sync_candidates(const std::vector<double>& share, double rate) {
    std::vector<double> ends;
    const auto shortest = size_t(shortest_sync_seconds * rate);
    size_t run = 0;
    for (size_t m = 1; m < share.size(); ++m) {
        if (share[m] > sync_share) {
            ++run;
            continue;
        }
        if (run >= shortest)
            ends.push_back(double(m - 1) + (share[m - 1] - sync_share) / (share[m - 1] - share[m]));
        run = 0;
    }
    return ends;
}

// A least-squares line through (k, time) points.
struct LineFit {
    double n = 0, k = 0, kk = 0, t = 0, kt = 0;
    void add(double line, double time) {
        n += 1, k += line, kk += line * line, t += time, kt += line * time;
    }
    Grid grid() const {
        const double slope = (n * kt - k * t) / (n * kk - k * k);
        return {(t - slope * k) / n, slope};
    }
};

// The candidate nearest to `time`, when within `tolerance`.
std::optional<double> nearest(const std::vector<double>& ends, double time, double tolerance) {
    const auto after = std::lower_bound(ends.begin(), ends.end(), time);
    std::optional<double> best;
    for (auto it : {after, after == ends.begin() ? after : after - 1})
        if (it != ends.end() && std::abs(*it - time) <= tolerance &&
            (!best || std::abs(*it - time) < std::abs(*best - time)))
            best = *it;
    return best;
}

// Follows the syncs from two of them (lines 0 and `line_of_second`) as far as they go,
// refitting the line at every sync found and bridging up to longest_bridge_lines lost ones.
Grid track(const std::vector<double>& ends, double first, double second, int line_of_second,
           double tolerance) {
    LineFit fit;
    fit.add(0, first);
    fit.add(line_of_second, second);
    Grid grid = fit.grid();
    int last = line_of_second, found = 2;
    for (int k = 1; k - last <= longest_bridge_lines; ++k) {
        if (k == line_of_second) continue;
        const auto end = nearest(ends, grid.time(k), tolerance);
        if (!end) continue;
        fit.add(k, *end);
        grid = fit.grid();
        last = std::max(last, k);
        ++found;
    }
    grid.last = last;
    grid.found = found;
    return grid;
}

// The grid from candidate i that explains most syncs.
Grid best_from(const std::vector<double>& ends, size_t i, double rate) {
    const double nominal = line_seconds * rate;
    Grid best;
    for (size_t j = i + 1; j < ends.size() && ends[j] - ends[i] < pair_span_lines * nominal; ++j) {
        const int lines = int(std::lround((ends[j] - ends[i]) / nominal));
        if (lines < 1 || std::abs((ends[j] - ends[i]) / lines / nominal - 1) > period_tolerance)
            continue;
        const Grid g = track(ends, ends[i], ends[j], lines, sync_tolerance_seconds * rate);
        if (g.found > best.found) best = g;
    }
    return best;
}

// Whether a grid from one of the next candidates (within a pair's span of i, and before
// `over`) explains many more syncs than `grid` from i: then i was noise that happened to
// line up with a few syncs at a period a little off, and the grid would take the
// picture's first lines from it.
bool overtaken(const std::vector<double>& ends, size_t i, double over, const Grid& grid,
               double rate) {
    const double reach = std::min(over, ends[i] + pair_span_lines * line_seconds * rate);
    for (size_t j = i + 1; j < ends.size() && ends[j] < reach; ++j)
        if (best_from(ends, j, rate).found > overtaken_by * grid.found) return true;
    return false;
}

std::vector<Grid> grids_through(const std::vector<double>& ends, double rate) {
    std::vector<Grid> grids;
    size_t i = 0;
    while (i < ends.size()) {
        const Grid best = best_from(ends, i, rate);
        const double over = best.time(best.last + 0.5);
        if (best.found < fewest_syncs || overtaken(ends, i, over, best, rate)) {
            ++i;
            continue;
        }
        grids.push_back(best);
        while (i < ends.size() && ends[i] < over)
            ++i;
    }
    return grids;
}

// Whether line k's sync sounds the sync tone over its steady part.
bool sync_sounds(const dsp::PulsePair& turn, const Grid& grid, const SyncEdges& edges, int k) {
    const double end = sync_end(grid, edges, k);
    const auto hz = turn.frequency(end - sync_check_from_end_seconds * turn.rate(),
                                   end - sync_check_until_end_seconds * turn.rate());
    return hz && std::abs(*hz - sync_hz / grid.clock(turn.rate())) <= sync_check_hz;
}

} // namespace

std::vector<Grid> line_grids(const Baseband& narrow, double sync_tone_hz) {
    return grids_through(sync_candidates(sync_share_of(narrow, sync_tone_hz), narrow.rate),
                         narrow.rate);
}

// Folding all lines averages the noise away; the edges are where the mean frequency
// crosses halfway between the sync tone and the picture beside it.
SyncEdges sync_edges(const dsp::PulsePair& turn, const Grid& grid) {
    const double rate = turn.rate();
    const auto ms = [rate](double v) { return int(std::lround(v * rate / 1000)); };
    const int from = ms(-14), to = ms(3);
    std::vector<double> mean(size_t(to - from));
    for (int t = from; t < to; ++t) {
        Complex sum = 0;
        for (int k = grid.first; k <= grid.last; ++k) {
            const double at = std::round(grid.time(k)) + t;
            if (at >= 0 && at < double(turn.size())) sum += turn.step(size_t(at));
        }
        mean[size_t(t - from)] = std::arg(sum) * rate / dsp::two_pi + centre_hz;
    }
    const auto level = [&](double a, double b) {
        double s = 0;
        for (int t = ms(a); t < ms(b); ++t)
            s += mean[size_t(t - from)];
        return s / (ms(b) - ms(a));
    };
    // The first crossing of `half` from `start` in direction `dir`, between samples.
    const auto crossing = [&](int start, int dir, double half) -> std::optional<double> {
        for (int t = start; t + dir >= from && t + dir < to; t += dir) {
            const double a = mean[size_t(t - from)], b = mean[size_t(t + dir - from)];
            if (a < half && b >= half) return t + dir * (half - a) / (b - a);
        }
        return std::nullopt;
    };
    const double sync = level(-4.5, -3);
    const auto end = crossing(ms(-3), 1, (sync + level(0.5, 2.5)) / 2);
    const auto start = crossing(ms(-4.5), -1, (sync + level(-13.5, -11)) / 2);
    SyncEdges edges{-1.5 * rate / 1000, default_sync_seconds * rate};
    if (end) edges.end = *end;
    if (end && start) edges.length = *end - *start;
    return edges;
}

void trim(Grid& grid, const dsp::PulsePair& turn, const SyncEdges& edges) {
    while (grid.first < grid.last && !sync_sounds(turn, grid, edges, grid.first))
        ++grid.first;
    while (grid.last > grid.first && !sync_sounds(turn, grid, edges, grid.last))
        --grid.last;
}

} // namespace demod
