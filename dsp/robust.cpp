// Narrow-band quadrature FM demodulation with line timing fitted across lines.
//
// The band around the picture tones is mixed down to 0 Hz and low-passed, so noise
// outside it never reaches the demodulator (front_end.h); the syncs are found and fitted
// on a straight time line (line_timing.h); the weaker the signal, the narrower the band
// and the longer each pixel's average (chosen from the noise in the syncs), and a long
// average stops at the hard edges found along the line instead of smearing them
// (painting.h). A pixel's frequency comes from the pulse-pair estimator (pulse_pair.h),
// with the noise's own part of the products, measured in the syncs, taken out of it; it
// is read and painted as the classic decoder would (classic_reading.h).
#include "dsp/robust.h"

#include <algorithm>
#include <cmath>

#include "dsp/oscillator.h"
#include "dsp/painting.h"

namespace demod {
namespace {

using Complex = std::complex<double>;

constexpr double trim_noise_hz = 35;
constexpr double median_to_deviation = 1.4826; // for normally distributed noise

double median(std::vector<double>& v) {
    std::nth_element(v.begin(), v.begin() + long(v.size() / 2), v.end());
    return v[v.size() / 2];
}

// How far the frequency of single pixels strays inside the syncs, where the tone is
// steady: the noise the picture will show, in Hz (a standard deviation, taken from the
// median deviation so that a lost sync or a burst does not count as noise).
double sync_noise_hz(const dsp::PulsePair& turn, const std::vector<Grid>& grids,
                     const std::vector<SyncEdges>& edges) {
    const double rate = turn.rate();
    const double pixel = pixel_seconds * rate;
    std::vector<double> hz;
    for_each_line(grids, edges, [&](const Grid& grid, const SyncEdges& e, int k) {
        for (double ms = 1.5; ms <= 3.5; ms += 1) {
            const double at = sync_end(grid, e, k) - ms * rate / 1000;
            if (const auto f = turn.frequency(at - pixel, at + pixel)) hz.push_back(*f);
        }
    });
    if (hz.empty()) return 0;
    const double middle = median(hz);
    for (double& f : hz)
        f = std::abs(f - middle);
    return median_to_deviation * median(hz);
}

// The tone's amplitude in sample steps, from the syncs: the sync tone's part of the
// samples over the steady part of each sync (noise, which has no steady phase there,
// averages out), the median over lines. Grid times are in baseband samples at
// `grid_rate`.
double tone_amplitude(std::span<const uint8_t> samples, double rate, const std::vector<Grid>& grids,
                      const std::vector<SyncEdges>& edges, double grid_rate) {
    std::vector<double> amplitudes;
    for_each_line(grids, edges, [&](const Grid& grid, const SyncEdges& e, int k) {
        const double end = sync_end(grid, e, k) / grid_rate;
        const auto first = size_t(std::max(0.0, (end - sync_check_from_end_seconds) * rate));
        const auto last = std::min(
            samples.size(), size_t(std::max(0.0, (end - sync_check_until_end_seconds) * rate)));
        if (last <= first) return;
        dsp::Phasor<double> down(-sync_hz, rate);
        Complex sum = 0;
        for (size_t n = first; n < last; ++n)
            sum += down.mix(samples[n] - 127.5);
        amplitudes.push_back(2 * std::abs(sum) / double(last - first));
    });
    return amplitudes.empty() ? 0 : median(amplitudes);
}

// Noise filtered to the band turns its phase little from one sample to the next: it adds
// a real part to every step's product, which pulls each reading towards the band's centre,
// the more the weaker the signal. In the syncs, where the tone is known, a line's mean
// product is the tone's turn plus that part; the median over the lines.
double noise_step(const dsp::PulsePair& turn, const std::vector<Grid>& grids,
                  const std::vector<SyncEdges>& edges) {
    const double rate = turn.rate();
    std::vector<double> parts;
    for_each_line(grids, edges, [&](const Grid& grid, const SyncEdges& e, int k) {
        const double clock = grid.period / (line_seconds * rate);
        const double tone_step = dsp::two_pi * (sync_hz / clock - centre_hz) / rate;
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

dsp::PulsePair pulse_pairs(const Baseband& b) {
    return {b.z, b.rate, centre_hz};
}

} // namespace

std::vector<uint8_t> robust_window(std::span<const uint8_t> samples, double rate,
                                   Settings settings) {
    std::vector<uint8_t> window(size_t(window_size) * window_size, 0);
    if (rate < lowest_rate || rate > highest_rate || settings.contrast < 1) return window;
    const Baseband narrow = baseband(samples, rate, sync_cutoff_hz);
    const dsp::PulsePair narrow_turn = pulse_pairs(narrow);
    auto grids = line_grids(narrow);
    std::vector<SyncEdges> edges;
    for (const Grid& grid : grids)
        edges.push_back(sync_edges(narrow_turn, grid));
    const double noise_hz = sync_noise_hz(narrow_turn, grids, edges);
    // In strong noise a true sync may fail the check as well; then nothing is dropped.
    if (noise_hz <= trim_noise_hz)
        for (size_t g = 0; g < grids.size(); ++g)
            trim(grids[g], narrow_turn, edges[g]);
    const Sharpness& picture = sharpness_for(noise_hz);
    dsp::PulsePair turn = pulse_pairs(baseband(samples, rate, picture.cutoff_hz));
    turn.leave_out(noise_step(turn, grids, edges));
    const Reading reading{
        turn, settings, picture, {tone_amplitude(samples, rate, grids, edges, narrow.rate), rate}};
    // Line positions as the classic decoder counts them: each sync moves one position down
    // (the first line sync to the second position), and after the last position the
    // picture wraps to the top.
    int line = grids.empty()
                   ? 0
                   : syncs_before(narrow_turn, picture_start(grids[0], edges[0]), settings.sync);
    for_each_line(grids, edges, [&](const Grid& grid, const SyncEdges& e, int k) {
        paint_line(window, reading, grid, e, k, (++line) % line_positions);
    });
    return window;
}

} // namespace demod
