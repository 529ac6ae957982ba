#include "dsp/painting.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

#include "dsp/tone_peak.h"

namespace demod {
namespace {

constexpr Sharpness sharp{10, 1300, 2, true};
constexpr Sharpness sharpness_steps[] = {
    sharp,
    {22, 700, 4, false, 100, 1},
    {40, 700, 6, false, 150, 2},
    {70, 650, 8, false, 150, 3, true},
    {110, 600, 10, false, 200, 5, true},
    {1e9, 600, 10, false, 200, 6, true},
};
static_assert(lowest_rate >= 2 * (centre_hz + sharp.cutoff_hz));
static_assert(std::ranges::all_of(sharpness_steps, [](const Sharpness& s) {
    return s.lines_each_side <= most_lines_each_side;
}));
// A band is made once a cutoff and keeps its baseband only for a sharpness that reads
// peaks, so sharpnesses that share a cutoff must agree on that.
static_assert(std::ranges::all_of(sharpness_steps, [](const Sharpness& s) {
    return std::ranges::all_of(sharpness_steps, [&](const Sharpness& t) {
        return s.cutoff_hz != t.cutoff_hz || s.peak == t.peak;
    });
}));

// The band's own filter blurs a hard edge over about this much on each side, which throws
// the phase steps of the pulse pair off; a span's strongest tone stays the tone of most of
// the span, blur and all, so a span read by its peak may reach closer to the edge and
// take in more of its own side.
constexpr double edge_clearance_pixels = 1.5;
constexpr double peak_edge_clearance_pixels = 1.0;

// Hard edges along a line: where the mean tone over `span` after a point differs from
// the one before by at least `least_hz` and most within `span` on either side; placed
// between the `step`s by a parabola through the jumps.
struct Scan {
    double from, to, span, step; // baseband samples
};

std::vector<double> hard_edges(const dsp::PulsePair& turn, Scan scan, double least_hz) {
    std::vector<double> jump;
    for (double x = scan.from; x <= scan.to; x += scan.step) {
        const auto before = turn.frequency(x - scan.span, x);
        const auto after = turn.frequency(x, x + scan.span);
        jump.push_back(before && after ? std::abs(*after - *before) : 0);
    }
    const auto reach = size_t(scan.span / scan.step);
    std::vector<double> edges;
    for (size_t i = 1; i + 1 < jump.size(); ++i) {
        if (jump[i] < least_hz) continue;
        const auto first = jump.begin() + long(i - std::min(i, reach));
        const auto last = jump.begin() + long(std::min(jump.size(), i + reach + 1));
        // the first of equal peaks, so a flat top gives one edge
        if (std::max_element(first, last) != jump.begin() + long(i)) continue;
        const double bend = jump[i - 1] - 2 * jump[i] + jump[i + 1];
        const double offset = bend < 0 ? (jump[i - 1] - jump[i + 1]) / (2 * bend) : 0;
        edges.push_back(scan.from + (double(i) + offset) * scan.step);
    }
    return edges;
}

// The span a pixel centred at `centre` averages over: `aperture` long, moved clear of
// the hard edges on either side when they leave room for it, else all the room between.
std::pair<double, double> average_span(const std::vector<double>& edges, double centre,
                                       double aperture, double clearance) {
    double from = centre - aperture / 2;
    const auto next = std::lower_bound(edges.begin(), edges.end(), centre);
    constexpr double none = std::numeric_limits<double>::infinity();
    const double left = next == edges.begin() ? -none : *(next - 1) + clearance;
    const double right = next == edges.end() ? none : *next - clearance;
    if (right - left >= aperture)
        from = std::clamp(from, left, right - aperture);
    else if (right > left)
        return {left, right};
    return {from, from + aperture};
}

} // namespace

const Sharpness& sharpness_for(double noise_hz) {
    for (const Sharpness& s : sharpness_steps)
        if (noise_hz <= s.noise_hz) return s;
    return sharpness_steps[std::size(sharpness_steps) - 1];
}

LineTones read_line(const Reading& reading, const Grid& grid, const SyncEdges& edges, int k,
                    LineSpectra& spectra) {
    const dsp::PulsePair& turn = reading.turn;
    const double rate = turn.rate();
    const Sharpness& sharpness = reading.sharpness;
    const double clock = grid.clock(rate);
    const double pixel = pixel_seconds * rate * clock;
    const double end_of_sync = sync_end(grid, edges, k);
    const double start = classic_line_start(turn, end_of_sync, edges.length, clock);
    const double next_sync = next_sync_start(grid, edges, k);
    const double painted_until = next_sync + painted_into_sync_seconds * rate;
    const double aperture = sharpness.aperture_pixels * pixel;
    const double clearance =
        (sharpness.peak ? peak_edge_clearance_pixels : edge_clearance_pixels) * pixel;
    const Scan scan{start - aperture, painted_until + aperture, aperture, pixel / 2};
    const auto edges_between =
        sharpness.edge_hz > 0 ? hard_edges(turn, scan, sharpness.edge_hz) : std::vector<double>{};
    const std::optional<dsp::TonePeak> peak =
        sharpness.peak
            ? std::optional<dsp::TonePeak>(std::in_place, reading.band, rate, centre_hz,
                                           sharpness.cutoff_hz, aperture, scan.from, scan.to)
            : std::nullopt;
    spectra = {peak ? peak->comb() : dsp::Comb{}, clock, {}, {}};
    // The tone a pixel centred at `centre` shows, free of clock error.
    const auto tone_at = [&](double centre) -> std::optional<double> {
        const size_t column = spectra.powers.size();
        spectra.powers.resize(column + spectra.comb.size);
        spectra.read.push_back(false);
        if (centre > next_sync - sync_reached_pixels * pixel) return sync_hz;
        const auto [from, to] = average_span(edges_between, centre, aperture, clearance);
        if (peak) {
            const std::span<float> power(&spectra.powers[column], spectra.comb.size);
            if (!peak->spectrum(from, to, power)) return std::nullopt;
            spectra.read.back() = true;
            return spectra.comb.peak(power) * clock;
        }
        const auto hz = turn.frequency(from, to);
        return hz ? std::optional(*hz * clock) : std::nullopt;
    };
    LineTones tones;
    for (int c = 0; c <= last_column; ++c) {
        const double centre = start + (c + column_lag_pixels) * pixel;
        if (centre > painted_until) break;
        tones.push_back(tone_at(centre));
    }
    return tones;
}

void paint_tones(std::vector<uint8_t>& window, const Reading& reading, const LineTones& tones,
                 int position) {
    uint8_t* row = &window[size_t(2 * position) * window_size];
    for (size_t c = 0; c < tones.size(); ++c)
        if (tones[c])
            row[c] = row[c + window_size] =
                entry_of(reading.classic.reads(*tones[c]), reading.settings);
    if (reading.sharpness.steps) paint_steps(row);
}

} // namespace demod
