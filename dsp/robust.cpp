// Narrow-band quadrature FM demodulation with line timing fitted across lines.
//
// The band around the picture tones is mixed down to 0 Hz and low-passed, so noise
// outside it never reaches the demodulator; the weaker the signal, the narrower the
// band and the longer each pixel's average (chosen from the noise in the syncs); a long
// average stops at the hard edges found along the line instead of smearing them. A pixel's
// frequency is the phase turned over its time, taken from the sum of the complex sample-to-sample
// products: near-zero samples (where noise makes the phase jump) weigh little in that sum, and
// the noise's own part of the products, measured in the syncs, is taken out of it. Line
// syncs are found by a matched filter on the sync tone (the share of the band's power at 1200 Hz
// over 5 ms); the syncs are tracked on a straight time line whose period is fitted by least
// squares, so a sound card's clock error gives no slant, and a sync lost in noise is bridged by the
// fit instead of breaking the picture.
//
// The filters are a few dozen taps and evaluated only at the decimated rate, so plain
// loops serve: an FFT library would pay only for filters many times longer.
#include "dsp/robust.h"

#include "dsp/carriers.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <map>
#include <numbers>
#include <optional>
#include <utility>

namespace demod {
namespace {

using Complex = std::complex<double>;

constexpr double two_pi = 2 * std::numbers::pi;
constexpr double centre_hz = 1750;     // middle of the picture tones, 1100..2400 Hz
constexpr double sync_cutoff_hz = 700; // the baseband for syncs passes centre +- this
constexpr double filter_seconds = 0.005;
constexpr double work_rate = 11025; // decimate towards this: well above the 2450 Hz band top
constexpr double sync_hz = 1200;
constexpr double line_seconds = 1.0 / 15;
constexpr double pixel_seconds = line_seconds / 256;

// Sync detection and tracking.
constexpr double sync_window_seconds = 0.005; // shorter than every sync in use (6 and 7 ms)
constexpr double sync_share = 0.5;            // of the band's power at the sync tone
constexpr double shortest_sync_seconds = 0.001;
constexpr double period_tolerance = 0.04; // clock error the tracker accepts (sender and card)
constexpr double sync_tolerance_seconds = 0.001;
constexpr int pair_span_lines = 8; // a period is first guessed from two syncs this close
constexpr int longest_bridge = 10; // lines without a sync before a picture is over
constexpr int fewest_syncs = 6;    // fewer found syncs are no picture
constexpr double default_sync_seconds = 0.007;
constexpr double sync_check_from_end_seconds = 0.0045; // inside every sync in use
constexpr double sync_check_until_end_seconds = 0.0005;
constexpr double sync_check_hz = 50;
constexpr double trim_noise_hz = 35;
constexpr double median_to_deviation = 1.4826; // for normally distributed noise
// A line whose syncs nearby are this much noisier than the picture's is read as the
// noise there asks (a fade); the syncs of this many lines either side tell.
constexpr double faded_noise = 2;
constexpr int local_lines = 3;
constexpr double carrier_in_syncs = 0.2; // of the sync tone's amplitude (-14 dB)

// Where the receiver's decoder paints a line: it counts eight sync cycles before a line
// starts, and paints into the next sync until it has counted four sync cycles (the one
// that holds the change to sync counts about half the time). Each of its pixels shows
// one cycle centred on the pixel's time, about two pixels long.
constexpr double counted_sync_cycles = 8;
constexpr double column_lag_pixels = 0.75; // found by comparing the two decoders' pictures
constexpr double first_cycles_seconds = 0.001;
constexpr double painted_into_sync_seconds = 4.5 / sync_hz;
// A pixel centred this close before the next sync shows the cycle that runs into the
// sync, which reads at or below the sync threshold.
constexpr double sync_reached_pixels = 0.5;
// Six cycles at or below the sync threshold make a line sync for the receiver.
constexpr double counted_as_sync_cycles = 6;
constexpr double vis_step_seconds = 0.0005;
constexpr double vis_average_seconds = 0.002; // smooths over the tone changes between bits

constexpr int last_column = 256;

// Tuning: mistuning is measured from the syncs' tone and taken out before anything is read.
constexpr int fewest_picture_syncs = 16;    // fewer found syncs: no lock on a picture
constexpr double widest_cutoff_hz = 1000;   // the band for the coarse guess
constexpr double widest_mistuning_hz = 250; // tried either way...
constexpr double coarse_step_hz = 50;       // ...in these steps
constexpr int tuning_rounds = 3;
constexpr double tuning_tolerance_hz = 3;
constexpr double fine_tuning_hz = 100; // the syncs' spectrum is searched this far...
constexpr double fine_step_hz = 5;     // ...in these steps

// The calibration header: two leaders around a break, then ten bits (start, seven of the
// mode code, parity, stop); the picture's first sync follows the stop bit.
constexpr double leader_hz = 1900;
constexpr double leader_seconds = 0.300;
constexpr double bits_seconds = 0.300;
constexpr double header_seconds = 2 * leader_seconds + 0.010 + bits_seconds;
constexpr double leader_check_hz = 60;
constexpr int header_lines = 30;               // lines a grid may take from the header's bits
constexpr double leader_window_seconds = 0.02; // each part of a leader sounds its tone
constexpr double min_noise_power = 1.0 / 12;   // the 8-bit samples' own rounding

// The band around the picture tones at 0 Hz, decimated to `rate`.
struct Baseband {
    double rate = 0;
    std::vector<std::complex<float>> z;
};

// Windowed-sinc low-pass (Hamming), unity gain at 0 Hz.
std::vector<float> lowpass(double rate, double cutoff_hz) {
    const int half = std::max(2, int(filter_seconds * rate / 2));
    std::vector<float> taps;
    double sum = 0;
    for (int i = -half; i <= half; ++i) {
        const double x = two_pi * cutoff_hz / rate * i;
        const double sinc = i == 0 ? 1 : std::sin(x) / x;
        const double window = 0.54 + 0.46 * std::cos(std::numbers::pi * i / (half + 1));
        taps.push_back(float(sinc * window));
        sum += sinc * window;
    }
    for (float& t : taps)
        t = float(t / sum);
    return taps;
}

// Mixed at centre_hz + shift_hz, so that a signal mistuned by shift_hz reads as sent.
Baseband baseband(std::span<const uint8_t> samples, double rate, double cutoff_hz,
                  double shift_hz = 0) {
    const size_t decimation = std::max<size_t>(1, size_t(rate / work_rate));
    std::vector<std::complex<float>> mixed(samples.size());
    const Complex turn = std::polar(1.0, -two_pi * (centre_hz + shift_hz) / rate);
    Complex phasor = 1;
    for (size_t n = 0; n < samples.size(); ++n) {
        mixed[n] = std::complex<float>((samples[n] - 127.5) * phasor);
        phasor *= turn;
        if (n % 1024 == 0) phasor /= std::abs(phasor);
    }
    const auto taps = lowpass(rate, cutoff_hz);
    const size_t half = taps.size() / 2;
    Baseband b{rate / double(decimation), {}};
    b.z.resize(samples.size() / decimation);
    for (size_t m = 0; m < b.z.size(); ++m) {
        const size_t centre = m * decimation;
        const size_t first = centre >= half ? centre - half : 0;
        const size_t last = std::min(samples.size() - 1, centre + half);
        float re = 0, im = 0;
        for (size_t n = first; n <= last; ++n) {
            const float t = taps[n + half - centre];
            re += mixed[n].real() * t;
            im += mixed[n].imag() * t;
        }
        b.z[m] = {re, im};
    }
    return b;
}

// The phase turned from the start of the baseband to any point in it: the running sum
// of the products z[i+1] * conj(z[i]), read between samples by straight lines. Summing
// products before taking the angle lets near-zero samples, where noise throws the
// phase about, weigh little.
class PhaseTurn {
  public:
    explicit PhaseTurn(const Baseband& b) : rate_(b.rate), sum_(std::max<size_t>(b.z.size(), 1)) {
        for (size_t i = 1; i < b.z.size(); ++i)
            sum_[i] = sum_[i - 1] + Complex(b.z[i]) * std::conj(Complex(b.z[i - 1]));
    }
    // The mean frequency from u0 to u1 (baseband samples); nothing outside the signal.
    std::optional<double> frequency(double u0, double u1) const {
        if (u0 < 0 || u1 > double(sum_.size() - 1) || u1 <= u0) return std::nullopt;
        const Complex turn = turned(u0, u1) - (u1 - u0) * noise_step_;
        if (std::norm(turn) == 0) return std::nullopt;
        return centre_hz + std::arg(turn) * rate_ / two_pi;
    }
    // The sum of the sample steps' products from u0 to u1.
    Complex turned(double u0, double u1) const { return at(u1) - at(u0); }
    // Noise in the band adds this (real) part to every step's product; frequencies leave it out.
    void leave_out(double noise_step) { noise_step_ = noise_step; }
    // The product of one sample step from i, for folding lines together.
    Complex step(size_t i) const { return i + 1 < sum_.size() ? sum_[i + 1] - sum_[i] : 0; }
    size_t size() const { return sum_.size(); }

  private:
    Complex at(double u) const {
        const auto i = std::min(size_t(u), sum_.size() - 1);
        return i + 1 < sum_.size() ? sum_[i] + (u - double(i)) * (sum_[i + 1] - sum_[i]) : sum_[i];
    }
    double rate_;
    std::vector<Complex> sum_;
    double noise_step_ = 0;
};

// The share of the band's power at the sync tone (`tone_hz` in the baseband) over the
// window that ends at each sample: 1 inside a sync, near 0 in the picture.
std::vector<double> sync_share_of(const Baseband& b, double tone_hz = sync_hz) {
    const auto window = size_t(std::lround(sync_window_seconds * b.rate));
    const Complex turn = std::polar(1.0, two_pi * (centre_hz - tone_hz) / b.rate);
    std::vector<Complex> tone(b.z.size() + 1);
    std::vector<double> power(b.z.size() + 1);
    Complex phasor = 1;
    for (size_t m = 0; m < b.z.size(); ++m) {
        tone[m + 1] = tone[m] + Complex(b.z[m]) * phasor;
        power[m + 1] = power[m] + std::norm(Complex(b.z[m]));
        phasor *= turn;
        if (m % 1024 == 0) phasor /= std::abs(phasor);
    }
    std::vector<double> share(b.z.size());
    for (size_t m = window; m <= b.z.size(); ++m) {
        const double total = power[m] - power[m - window];
        if (total > 0)
            share[m - 1] = std::norm(tone[m] - tone[m - window]) / (total * double(window));
    }
    return share;
}

// Where each run of sync tone ends (baseband samples): where its share falls through
// sync_share, about 1.5 ms after the sync itself ends.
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

// Syncs on a straight time line: line k's sync candidate at start + period * k.
struct Grid {
    double start = 0;
    double period = 0;
    int first = 0; // first and last line with a sync found
    int last = 0;
    int found = 0;
    double time(double k) const { return start + period * k; }
};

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
// refitting the line at every sync found and bridging up to longest_bridge lost ones.
Grid track(const std::vector<double>& ends, double first, double second, int line_of_second,
           double tolerance) {
    LineFit fit;
    fit.add(0, first);
    fit.add(line_of_second, second);
    Grid grid = fit.grid();
    int last = line_of_second, found = 2;
    for (int k = 1; k - last <= longest_bridge; ++k) {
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

// The pictures' line timing: greedily, from the earliest sync not yet explained, the
// grid that explains most syncs.
std::vector<Grid> line_grids(const std::vector<double>& ends, double rate) {
    const double nominal = line_seconds * rate;
    const double tolerance = sync_tolerance_seconds * rate;
    std::vector<Grid> grids;
    size_t i = 0;
    while (i < ends.size()) {
        Grid best;
        for (size_t j = i + 1; j < ends.size() && ends[j] - ends[i] < pair_span_lines * nominal;
             ++j) {
            const int lines = int(std::lround((ends[j] - ends[i]) / nominal));
            if (lines < 1 || std::abs((ends[j] - ends[i]) / lines / nominal - 1) > period_tolerance)
                continue;
            const Grid g = track(ends, ends[i], ends[j], lines, tolerance);
            if (g.found > best.found) best = g;
        }
        if (best.found < fewest_syncs) {
            ++i;
            continue;
        }
        grids.push_back(best);
        const double over = best.time(best.last + 0.5);
        while (i < ends.size() && ends[i] < over)
            ++i;
    }
    return grids;
}

// A grid's sync as the lines show it together: where the sync ends (relative to the
// grid's candidates) and how long it lasts, both in baseband samples. Folding all
// lines averages the noise away; the edges are where the mean frequency crosses
// halfway between the sync tone and the picture beside it.
struct SyncEdges {
    double end = 0;
    double length = 0;
};

// Every line with a sync found, in order: visit(grid, edges, k).
template <class Visit>
void for_each_line(const std::vector<Grid>& grids, const std::vector<SyncEdges>& edges,
                   Visit visit) {
    for (size_t g = 0; g < grids.size(); ++g)
        for (int k = grids[g].first; k <= grids[g].last; ++k)
            visit(grids[g], edges[g], k);
}

// The end of line k's sync (baseband samples).
double sync_end(const Grid& grid, const SyncEdges& edges, int k) {
    return grid.time(k) + edges.end;
}

SyncEdges sync_edges(const PhaseTurn& turn, const Grid& grid, double rate) {
    const auto ms = [rate](double v) { return int(std::lround(v * rate / 1000)); };
    const int from = ms(-14), to = ms(3);
    std::vector<double> mean(size_t(to - from));
    for (int t = from; t < to; ++t) {
        Complex sum = 0;
        for (int k = grid.first; k <= grid.last; ++k) {
            const double at = std::round(grid.time(k)) + t;
            if (at >= 0 && at < double(turn.size())) sum += turn.step(size_t(at));
        }
        mean[size_t(t - from)] = std::arg(sum) * rate / two_pi + centre_hz;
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

// The receiver's palette entry for a frequency: 16 up to black + contrast, one more
// for each contrast Hz above, 79 at the top.
uint8_t entry_of(double hz, const Settings& settings) {
    const double f = std::floor(hz);
    const double k = std::max(1.0, std::ceil((f - settings.black) / settings.contrast));
    return uint8_t(std::min(15.0 + k, 79.0));
}

// The frequency the receiver's decoder reads for a tone: it ends a half-cycle where the
// falling samples cross 127 but times the next one from where they cross 128, so every
// cycle is too long by the time the tone takes to fall one step, 1 / (2 pi f amplitude)
// seconds for `amplitude` steps, and at most one sample (the samples fall at least one
// step across the crossing). At 40 steps that lowers every reading by 0.4%, most of a
// level at the top of the scale.
struct Receiver {
    double amplitude;   // of the tone, in sample steps
    double sample_rate; // of the samples it times
    double reads(double hz) const {
        const double fall = two_pi * hz * amplitude; // steps per second
        const double late = fall > sample_rate ? 1 / fall : 1 / sample_rate;
        return hz / (1 + hz * late);
    }
};

// The receiver paints a hard edge as a step: its pixels each show one cycle, from one
// side or the other; only the cycle that straddles the edge reads anywhere between.
// A pixel on a steep step between its neighbours and near one of them (within
// step_snap of the step) takes that neighbour's level.
constexpr int step_levels = 6; // a rise this steep over two pixels is an edge, not shading
constexpr double step_snap = 0.4;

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

// The picture's sharpness for the noise found in the syncs: clean signals as sharp as
// the receiver's decoder paints them, weak ones smoothed (a narrower band and a longer
// average per pixel) so that noise does not hide the picture. A long average would smear
// hard edges, so on weak signals each pixel's average stops short of the nearest ones.
struct Sharpness {
    double noise_hz; // up to this noise in the syncs
    double cutoff_hz;
    double aperture_pixels;
    bool steps = false; // hard edges as steps, as the receiver paints them
    double edge_hz = 0; // a jump this large along the line bounds the averages
};
constexpr Sharpness sharp{10, 1300, 2, true};
constexpr Sharpness sharpness_steps[] = {
    sharp,
    {22, 700, 4, false, 100},
    {40, 700, 6, false, 150},
    {70, 650, 8, false, 150},
    {1e9, 600, 10, false, 200},
};

const Sharpness& sharpness_for(double noise_hz) {
    for (const Sharpness& s : sharpness_steps)
        if (noise_hz <= s.noise_hz) return s;
    return sharpness_steps[std::size(sharpness_steps) - 1];
}

// Where the receiver's decoder starts a line: it counts eight sync cycles (or all the
// sync's cycles, when there are more) and then one cycle above the sync threshold; the
// line starts where that cycle ends, so the cycles it still takes from the picture
// delay the line start.
double classic_line_start(const PhaseTurn& turn, double end_of_sync, double sync_length,
                          double rate) {
    const double sync_cycles = sync_hz * sync_length / rate;
    const double cycles = std::max(counted_sync_cycles, std::floor(sync_cycles)) + 1 - sync_cycles;
    const auto hz = turn.frequency(end_of_sync, end_of_sync + first_cycles_seconds * rate);
    const double first_hz = std::clamp(hz.value_or(centre_hz), sync_hz, 2400.0);
    return end_of_sync + cycles / first_hz * rate;
}

// Hard edges along a line: where the mean tone over `span` after a point differs from
// the one before by at least `least_hz` and most within `span` on either side; placed
// between the `step`s by a parabola through the jumps.
struct Scan {
    double from, to, span, step; // baseband samples
};

std::vector<double> hard_edges(const PhaseTurn& turn, Scan scan, double least_hz) {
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

// The band's own filter blurs a hard edge over about this much on each side.
constexpr double edge_clearance_pixels = 1.5;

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

// How the picture is read: its baseband (at `rate`), the receiver's settings, the
// sharpness for the noise and how the receiver would read the tones.
struct Reading {
    const PhaseTurn& turn;
    double rate;
    Settings settings;
    const Sharpness& sharpness;
    Receiver receiver;
};

// Paints line `k` of `grid` at line position `position`, two rows as the receiver does.
void paint_line(std::vector<uint8_t>& window, const Reading& reading, const Grid& grid,
                const SyncEdges& edges, int k, int position) {
    const PhaseTurn& turn = reading.turn;
    const double rate = reading.rate;
    const Sharpness& sharpness = reading.sharpness;
    // A sound card's clock error stretches time and tones alike; the fitted line
    // period measures it.
    const double clock = grid.period / (line_seconds * rate);
    const double pixel = pixel_seconds * rate * clock;
    const double end_of_sync = sync_end(grid, edges, k);
    const double start = classic_line_start(turn, end_of_sync, edges.length, rate);
    const double next_sync = end_of_sync + grid.period - edges.length;
    const double painted_until = next_sync + painted_into_sync_seconds * rate;
    const double aperture = sharpness.aperture_pixels * pixel;
    const auto edges_between =
        sharpness.edge_hz > 0
            ? hard_edges(turn, {start - aperture, painted_until + aperture, aperture, pixel / 2},
                         sharpness.edge_hz)
            : std::vector<double>{};
    // The tone a pixel centred at `centre` shows, free of clock error.
    const auto tone_at = [&](double centre) -> std::optional<double> {
        if (centre > next_sync - sync_reached_pixels * pixel) return sync_hz;
        const auto [from, to] =
            average_span(edges_between, centre, aperture, edge_clearance_pixels * pixel);
        const auto hz = turn.frequency(from, to);
        return hz ? std::optional(*hz * clock) : std::nullopt;
    };
    uint8_t* row = &window[size_t(2 * position) * window_size];
    for (int c = 0; c <= last_column; ++c) {
        const double centre = start + (c + column_lag_pixels) * pixel;
        if (centre > painted_until) break;
        if (const auto hz = tone_at(centre))
            row[c] = row[c + window_size] = entry_of(reading.receiver.reads(*hz), reading.settings);
    }
    if (sharpness.steps) paint_steps(row);
}

double median(std::vector<double>& v) {
    std::nth_element(v.begin(), v.begin() + long(v.size() / 2), v.end());
    return v[v.size() / 2];
}

// How far the frequency of single pixels strays inside the syncs, where the tone is
// steady: the noise the picture will show, in Hz (a standard deviation, taken from the
// median deviation so that a lost sync or a burst does not count as noise).
// Single pixels' readings in line k's sync.
void sync_readings(const PhaseTurn& turn, const Grid& grid, const SyncEdges& e, int k, double rate,
                   std::vector<double>& hz) {
    const double pixel = pixel_seconds * rate;
    for (double ms = 1.5; ms <= 3.5; ms += 1) {
        const double at = sync_end(grid, e, k) - ms * rate / 1000;
        if (const auto f = turn.frequency(at - pixel, at + pixel)) hz.push_back(*f);
    }
}

double deviation(std::vector<double>& hz) {
    if (hz.empty()) return 0;
    const double middle = median(hz);
    for (double& f : hz)
        f = std::abs(f - middle);
    return median_to_deviation * median(hz);
}

double sync_noise_hz(const PhaseTurn& turn, const std::vector<Grid>& grids,
                     const std::vector<SyncEdges>& edges, double rate) {
    std::vector<double> hz;
    for_each_line(grids, edges, [&](const Grid& grid, const SyncEdges& e, int k) {
        sync_readings(turn, grid, e, k, rate, hz);
    });
    return deviation(hz);
}

// The same around line k alone: a fade makes some lines much noisier than the rest.
double local_noise_hz(const PhaseTurn& turn, const Grid& grid, const SyncEdges& e, int k,
                      double rate) {
    std::vector<double> hz;
    for (int j = std::max(grid.first, k - local_lines); j <= std::min(grid.last, k + local_lines);
         ++j)
        sync_readings(turn, grid, e, j, rate, hz);
    return deviation(hz);
}

// The sync tone in the samples, from the last milliseconds of each sync: its amplitude
// (its part of the samples; noise, which has no steady phase there, averages out) and
// what is left beside it, the noise's power over the whole band (the median over lines).
// Grid times are in baseband samples at `grid_rate`.
struct SyncTone {
    double amplitude = 0; // sample steps
    double noise = 0;     // sample steps squared
};

SyncTone sync_tone(std::span<const uint8_t> samples, double rate, const std::vector<Grid>& grids,
                   const std::vector<SyncEdges>& edges, double grid_rate, double tone_hz) {
    const Complex turn = std::polar(1.0, -two_pi * tone_hz / rate);
    std::vector<double> amplitudes, noises;
    for_each_line(grids, edges, [&](const Grid& grid, const SyncEdges& e, int k) {
        const double end = sync_end(grid, e, k) / grid_rate;
        const auto first = size_t(std::max(0.0, (end - sync_check_from_end_seconds) * rate));
        // whole cycles, so that the samples' mean is their zero line
        const double cycles =
            std::floor((sync_check_from_end_seconds - sync_check_until_end_seconds) * tone_hz);
        const auto last =
            std::min(samples.size(), first + size_t(std::lround(cycles / tone_hz * rate)));
        if (last <= first) return;
        const double count = double(last - first);
        Complex sum = 0, phasor = 1;
        double level = 0;
        for (size_t n = first; n < last; ++n, phasor *= turn) {
            sum += (samples[n] - 127.5) * phasor;
            level += samples[n];
        }
        level /= count;
        const Complex part = 2.0 * sum / count;
        double left = 0;
        phasor = 1;
        for (size_t n = first; n < last; ++n, phasor *= turn) {
            const double v = samples[n] - level - (part * std::conj(phasor)).real();
            left += v * v;
        }
        amplitudes.push_back(std::abs(part));
        noises.push_back(left / count);
    });
    if (amplitudes.empty()) return {};
    // The strong lines' amplitude: the receiver reads a tone by its amplitude, and a
    // fade is not meant to move the levels of the whole picture.
    std::nth_element(amplitudes.begin(), amplitudes.begin() + long(amplitudes.size() * 9 / 10),
                     amplitudes.end());
    return {amplitudes[amplitudes.size() * 9 / 10], median(noises)};
}

// Noise filtered to the band turns its phase little from one sample to the next: it adds
// a real part to every step's product, which pulls each reading towards the band's centre,
// the more the weaker the signal. In the syncs, where the tone is known, a line's mean
// product is the tone's turn plus that part; the median over the lines.
double noise_step(const PhaseTurn& turn, const std::vector<Grid>& grids,
                  const std::vector<SyncEdges>& edges, double rate) {
    std::vector<double> parts;
    for_each_line(grids, edges, [&](const Grid& grid, const SyncEdges& e, int k) {
        const double clock = grid.period / (line_seconds * rate);
        const double tone_step = two_pi * (sync_hz / clock - centre_hz) / rate;
        const double end = sync_end(grid, e, k);
        const double from = end - sync_check_from_end_seconds * rate;
        const double to = end - sync_check_until_end_seconds * rate;
        if (from < 0 || to > double(turn.size() - 1)) return;
        const Complex mean = turn.turned(from, to) / (to - from);
        const double tone = mean.imag() / std::sin(tone_step);
        parts.push_back(mean.real() - tone * std::cos(tone_step));
    });
    return parts.empty() ? 0 : std::max(0.0, median(parts));
}

// Whether line k's sync sounds the sync tone over its last few milliseconds.
bool sync_sounds(const PhaseTurn& turn, const Grid& grid, const SyncEdges& edges, int k,
                 double rate) {
    const double end = sync_end(grid, edges, k);
    const auto hz = turn.frequency(end - sync_check_from_end_seconds * rate,
                                   end - sync_check_until_end_seconds * rate);
    return hz && std::abs(*hz - sync_hz) <= sync_check_hz;
}

// The grid's first and last lines stand on their own syncs alone: a candidate that only
// happens to fall in line (the end of a VIS bit before the picture) is dropped.
void trim(Grid& grid, const PhaseTurn& turn, const SyncEdges& edges, double rate) {
    while (grid.first < grid.last && !sync_sounds(turn, grid, edges, grid.first, rate))
        ++grid.first;
    while (grid.last > grid.first && !sync_sounds(turn, grid, edges, grid.last, rate))
        --grid.last;
}

// Where the first line's sync begins.
double picture_start(const Grid& grid, const SyncEdges& edges) {
    return sync_end(grid, edges, grid.first) - edges.length;
}

// The runs of sync-like tone before the picture that the receiver's decoder takes for
// line syncs (a VIS header's break and bits): at least six cycles at or below `sync`
// Hz and within the band, each ended by a higher tone before the picture's first sync begins.
int syncs_before(const PhaseTurn& turn, double picture_start, double rate, int sync) {
    const double step = vis_step_seconds * rate;
    const double shortest = counted_as_sync_cycles / sync_hz * rate;
    int runs = 0;
    double run = 0;
    const double average = vis_average_seconds * rate;
    for (double t = 0; t + average <= picture_start; t += step) {
        // Below the narrow band is no tone: silence's offset from the zero line leaks
        // through as 0 Hz.
        const auto hz = turn.frequency(t, t + average);
        if (hz && *hz <= sync && *hz >= centre_hz - sync_cutoff_hz) {
            run += step;
            continue;
        }
        runs += run >= shortest;
        run = 0;
    }
    return runs;
}

// The line timing found with the samples mixed as if mistuned by `shift` Hz.
struct Timing {
    double shift;
    Baseband narrow;
    PhaseTurn turn;
    std::vector<Grid> grids;
    std::vector<SyncEdges> edges;

    Timing(std::span<const uint8_t> samples, double rate, double shift_hz)
        : shift(shift_hz), narrow(baseband(samples, rate, sync_cutoff_hz, shift_hz)), turn(narrow),
          grids(line_grids(sync_candidates(sync_share_of(narrow), narrow.rate), narrow.rate)) {
        for (const Grid& grid : grids)
            edges.push_back(sync_edges(turn, grid, narrow.rate));
    }
    int syncs() const {
        int found = 0;
        for (const Grid& g : grids)
            found += g.found;
        return found;
    }
    // The sound card's clock against ours, from the longest picture's line period.
    double clock() const {
        const auto longest = std::max_element(grids.begin(), grids.end(), [](auto& a, auto& b) {
            return a.last - a.first < b.last - b.first;
        });
        return longest == grids.end() ? 1 : longest->period / (line_seconds * narrow.rate);
    }
};

// The mistuning the syncs show on their own, beyond `timing.shift`: where their summed
// spectrum peaks against the sync tone as the clock makes it. Each line's power is
// summed, so white noise adds the same everywhere and moves no peak.
double sync_tone_error(const Timing& timing) {
    const double rate = timing.narrow.rate;
    const double expected = sync_hz / timing.clock();
    const auto power_at = [&](double offset) {
        const Complex turn = std::polar(1.0, -two_pi * (expected + offset - centre_hz) / rate);
        double power = 0;
        for_each_line(timing.grids, timing.edges, [&](const Grid& grid, const SyncEdges& e, int k) {
            const double end = sync_end(grid, e, k);
            const auto first = long(std::lround(end - sync_check_from_end_seconds * rate));
            const auto last = long(std::lround(end - sync_check_until_end_seconds * rate));
            if (first < 0 || last > long(timing.narrow.z.size())) return;
            Complex sum = 0, phasor = 1;
            for (long n = first; n < last; ++n, phasor *= turn)
                sum += Complex(timing.narrow.z[size_t(n)]) * phasor;
            power += std::norm(sum);
        });
        return power;
    };
    std::vector<double> powers;
    for (double d = -fine_tuning_hz; d <= fine_tuning_hz; d += fine_step_hz)
        powers.push_back(power_at(d));
    const auto peak = size_t(std::max_element(powers.begin(), powers.end()) - powers.begin());
    double offset = -fine_tuning_hz + double(peak) * fine_step_hz;
    if (peak > 0 && peak + 1 < powers.size()) {
        const double a = powers[peak - 1], b = powers[peak], c = powers[peak + 1];
        const double bend = a - 2 * b + c;
        if (bend < 0) offset += fine_step_hz * (a - c) / (2 * bend);
    }
    return offset;
}

// A first guess at a mistuning too large for the sync finder (which keeps syncs within
// some 40 Hz): the sync tone tried in steps across the widest band, the one that
// explains most syncs.
double coarse_shift(std::span<const uint8_t> samples, double rate) {
    const Baseband wide = baseband(samples, rate, widest_cutoff_hz);
    double best = 0;
    int most = 0;
    for (double shift = -widest_mistuning_hz; shift <= widest_mistuning_hz;
         shift += coarse_step_hz) {
        int found = 0;
        for (const Grid& g : line_grids(
                 sync_candidates(sync_share_of(wide, sync_hz + shift), wide.rate), wide.rate))
            found += g.found;
        if (found > most || (found == most && std::abs(shift) < std::abs(best)))
            best = shift, most = found;
    }
    return best;
}

// The line timing with the mistuning taken out: from where the syncs are found as they
// are, else from the coarse guess, refined by the syncs' own tone until it moves no more
// than a few hertz.
Timing tuned(std::span<const uint8_t> samples, double rate) {
    Timing timing(samples, rate, 0);
    if (timing.syncs() < fewest_picture_syncs)
        timing = Timing(samples, rate, coarse_shift(samples, rate));
    for (int round = 0; round < tuning_rounds && timing.syncs() > 0; ++round) {
        const double error = sync_tone_error(timing);
        if (std::abs(error) <= tuning_tolerance_hz) break;
        timing = Timing(samples, rate, timing.shift + error);
    }
    return timing;
}

// Whether the calibration header (leader, break, leader, mode code) ends where the
// picture's first sync begins: every part of both leaders sounds their tone (a stretch of
// picture of the same mean tone holds syncs).
bool header_before(const PhaseTurn& turn, double start, double clock, double rate) {
    const auto sounds_leader = [&](double from_s, double to_s) {
        const double window = leader_window_seconds * clock * rate;
        for (double t = start - from_s * clock * rate; t + window <= start - to_s * clock * rate;
             t += window / 2) {
            const auto hz = turn.frequency(t, t + window);
            if (!hz || std::abs(*hz * clock - leader_hz) > leader_check_hz) return false;
        }
        return true;
    };
    return sounds_leader(header_seconds - 0.01, header_seconds - leader_seconds) &&
           sounds_leader(header_seconds - leader_seconds - 0.02, bits_seconds + 0.01);
}

// A header found before the first picture: the picture starts after it, at the grid's
// first line past the header (a line the grid took from the header's bits is dropped).
bool skip_header(Grid& grid, const SyncEdges& edges, const PhaseTurn& turn, double clock,
                 double rate) {
    for (int k = grid.first; k <= grid.last && k <= grid.first + header_lines; ++k)
        if (header_before(turn, sync_end(grid, edges, k) - edges.length, clock, rate)) {
            grid.first = k;
            return true;
        }
    return false;
}

// A tone's amplitude (sample steps) in the syncs beside the sync tone: both fitted to the
// last milliseconds of each sync by least squares, the median over lines.
double tone_in_syncs(std::span<const uint8_t> samples, double rate, const Timing& timing,
                     double sync, double hz) {
    const Complex sync_turn = std::polar(1.0, two_pi * sync / rate);
    const Complex tone_turn = std::polar(1.0, two_pi * hz / rate);
    std::vector<double> amplitudes;
    for_each_line(timing.grids, timing.edges, [&](const Grid& grid, const SyncEdges& e, int k) {
        const double end = sync_end(grid, e, k) / timing.narrow.rate;
        const auto first = long((end - sync_check_from_end_seconds) * rate);
        const auto last = long((end - sync_check_until_end_seconds) * rate);
        if (first < 0 || last > long(samples.size()) || last <= first) return;
        Complex u = 1, v = 1, uv = 0, ux = 0, vx = 0;
        for (long n = first; n < last; ++n, u *= sync_turn, v *= tone_turn) {
            const double x = samples[size_t(n)] - 127.5;
            uv += std::conj(u) * v;
            ux += std::conj(u) * x;
            vx += std::conj(v) * x;
        }
        const double count = double(last - first);
        const Complex tone = (count * vx - std::conj(uv) * ux) / (count * count - std::norm(uv));
        amplitudes.push_back(2 * std::abs(tone));
    });
    return amplitudes.empty() ? 0 : median(amplitudes);
}

// The steady tones that sound through the syncs as well, against the sync tone there:
// carriers. A picture's flat area stops at every sync. Where no syncs are found as the
// samples are, every steady tone is taken for a carrier.
std::vector<double> carriers_in(std::span<const uint8_t> samples, double rate) {
    const auto tones = steady_tones(samples, rate);
    if (tones.empty()) return {};
    const Timing timing = tuned(samples, rate);
    if (timing.syncs() < fewest_picture_syncs) return tones;
    const double sync = sync_hz / timing.clock() + timing.shift;
    const double sync_amplitude =
        sync_tone(samples, rate, timing.grids, timing.edges, timing.narrow.rate, sync).amplitude;
    std::vector<double> carriers;
    for (double hz : tones)
        if (tone_in_syncs(samples, rate, timing, sync, hz) >= carrier_in_syncs * sync_amplitude)
            carriers.push_back(hz);
    return carriers;
}

} // namespace

Picture demodulate(std::span<const uint8_t> input, double rate, Settings settings) {
    Picture picture;
    picture.window.assign(size_t(window_size) * window_size, 0);
    static_assert(lowest_rate >= 2 * (centre_hz + sharp.cutoff_hz));
    if (rate < lowest_rate || rate > highest_rate || settings.contrast < 1) return picture;
    const auto carriers = carriers_in(input, rate);
    const auto cleaned =
        carriers.empty() ? std::vector<uint8_t>{} : without_carriers(input, rate, carriers);
    const std::span<const uint8_t> samples = carriers.empty() ? input : cleaned;
    Timing timing = tuned(samples, rate);
    auto& grids = timing.grids;
    const auto& edges = timing.edges;
    const double narrow_rate = timing.narrow.rate;
    const double noise_hz = sync_noise_hz(timing.turn, grids, edges, narrow_rate);
    // In strong noise a true sync may fail the check as well; then nothing is dropped.
    if (noise_hz <= trim_noise_hz)
        for (size_t g = 0; g < grids.size(); ++g)
            trim(grids[g], timing.turn, edges[g], narrow_rate);
    const double clock = timing.clock();
    picture.header =
        !grids.empty() && skip_header(grids[0], edges[0], timing.turn, clock, narrow_rate);
    const SyncTone tone =
        sync_tone(samples, rate, grids, edges, narrow_rate, sync_hz / clock + timing.shift);
    // The picture's band for each sharpness its lines ask for, made when first asked.
    std::map<double, PhaseTurn> bands;
    const auto band_for = [&](const Sharpness& sharpness) -> const PhaseTurn& {
        auto found = bands.find(sharpness.cutoff_hz);
        if (found == bands.end()) {
            PhaseTurn turn(baseband(samples, rate, sharpness.cutoff_hz, timing.shift));
            turn.leave_out(noise_step(turn, grids, edges, narrow_rate));
            found = bands.emplace(sharpness.cutoff_hz, std::move(turn)).first;
        }
        return found->second;
    };
    const auto reading_for = [&](const Grid& grid, const SyncEdges& e, int k) {
        const double local = local_noise_hz(timing.turn, grid, e, k, narrow_rate);
        const Sharpness& sharpness =
            sharpness_for(local > faded_noise * noise_hz ? local : noise_hz);
        return Reading{
            band_for(sharpness), narrow_rate, settings, sharpness, {tone.amplitude, rate}};
    };
    // Line positions as the receiver counts them: each sync moves one position down
    // (the first line sync to the second position), and after the last position the
    // picture wraps to the top. After a header the picture starts at the top: its tones,
    // and whatever came before it, are no syncs.
    int line = grids.empty() || picture.header
                   ? 0
                   : syncs_before(timing.turn, picture_start(grids[0], edges[0]), narrow_rate,
                                  settings.sync);
    for_each_line(grids, edges, [&](const Grid& grid, const SyncEdges& e, int k) {
        paint_line(picture.window, reading_for(grid, e, k), grid, e, k, (++line) % line_positions);
    });
    picture.locked = timing.syncs() >= fewest_picture_syncs;
    picture.offset_hz = timing.shift;
    picture.clock_ppm = (clock - 1) * 1e6;
    picture.snr_db = 10 * std::log10(tone.amplitude * tone.amplitude / 2 /
                                     std::max(tone.noise, min_noise_power));
    return picture;
}

std::vector<uint8_t> robust_window(std::span<const uint8_t> samples, double rate,
                                   Settings settings) {
    return demodulate(samples, rate, settings).window;
}

} // namespace demod
