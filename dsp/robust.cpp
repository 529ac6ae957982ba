// Narrow-band quadrature FM demodulation with line timing fitted across lines.
//
// The band around the picture tones is mixed down to 0 Hz and low-passed, so noise
// outside it never reaches the demodulator (front_end.h); the syncs are found and fitted
// on a straight time line (line_timing.h); the weaker the signal, the narrower the band
// and the longer each pixel's average (chosen from the noise in the syncs), and a long
// average stops at the hard edges found along the line instead of smearing them
// (painting.h); on weak lines each pixel also takes in the lines above and below where they
// agree with it within the noise (their noise is their own, their picture nearly the
// same). A pixel's frequency comes from the pulse-pair estimator (pulse_pair.h),
// with the noise's own part of the products, measured in the syncs, taken out of it, or
// on a line below the FM threshold from its span's strongest tone (tone_peak.h), on the
// noisiest of those with the spectra of the lines and columns around it that agree added
// in first; it is read and painted as the classic decoder would (classic_reading.h).
// Before anything is read, steady carriers are taken out (carriers.h) and the mistuning
// measured and mixed away (tuning.h); a calibration header is recognised, and a fade read
// line by line.
#include "dsp/robust.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <numeric>

#include "dsp/carriers.h"
#include "dsp/impulses.h"
#include "dsp/oscillator.h"
#include "dsp/painting.h"
#include "dsp/tuning.h"

namespace demod {
namespace {

using Complex = std::complex<double>;

constexpr double trim_noise_hz = 35;
constexpr double median_to_deviation = 1.4826; // for normally distributed noise
// A line whose syncs nearby are this much noisier than the picture's is read as the
// noise there asks (a fade, a burst); the syncs of this many lines either side tell.
constexpr double faded_noise = 2;
constexpr int local_lines = 3;
constexpr double carrier_in_syncs = 0.2;     // of the sync tone's amplitude (-14 dB)
constexpr double min_noise_power = 1.0 / 12; // the 8-bit samples' own rounding
// The middle third of the shortest sync in use (6 ms), where the noise's pull is measured.
constexpr double pull_from_end_seconds = 0.004;
constexpr double pull_until_end_seconds = 0.002;

// The calibration header before a picture: two leaders around a break, then ten bits
// (start, seven of the mode code, parity, stop); the picture's first sync follows the stop
// bit.
constexpr double leader_seconds = dsp::bw8.leader_seconds;
constexpr double bits_seconds = 10 * dsp::bw8.bit_seconds;
constexpr double header_seconds = 2 * leader_seconds + dsp::bw8.break_seconds + bits_seconds;
constexpr int picture_lines = dsp::bw8.lines;
constexpr double leader_window_seconds = 0.02; // each part of a leader sounds its tone...
constexpr double leader_parts_off = 0.1;       // ...but a few that noise threw off
constexpr double leader_check_hz = 60;
constexpr int header_lines = 30; // lines a grid may take from the header (or before it)
constexpr int lost_first_lines = 8;

double median(std::vector<double>& v) {
    std::nth_element(v.begin(), v.begin() + long(v.size() / 2), v.end());
    return v[v.size() / 2];
}

// Single pixels' readings in line k's sync.
void sync_readings(const dsp::PulsePair& turn, const Grid& grid, const SyncEdges& e, int k,
                   std::vector<double>& hz) {
    const double rate = turn.rate();
    const double pixel = pixel_seconds * rate;
    for (double ms = 1.5; ms <= 3.5; ms += 1) {
        const double at = sync_end(grid, e, k) - ms * rate / 1000;
        if (const auto f = turn.frequency(at - pixel, at + pixel)) hz.push_back(*f);
    }
}

// A standard deviation from the median deviation, so that a lost sync or a burst does
// not count as noise.
double deviation(std::vector<double>& hz) {
    if (hz.empty()) return 0;
    const double middle = median(hz);
    for (double& f : hz)
        f = std::abs(f - middle);
    return median_to_deviation * median(hz);
}

// How far the frequency of single pixels strays inside the syncs, where the tone is
// steady: the noise the picture will show, in Hz.
double sync_noise_hz(const dsp::PulsePair& turn, const std::vector<Grid>& grids,
                     const std::vector<SyncEdges>& edges) {
    std::vector<double> hz;
    for_each_line(grids, edges, [&](const Grid& grid, const SyncEdges& e, int k) {
        sync_readings(turn, grid, e, k, hz);
    });
    return deviation(hz);
}

// The same around line k alone: a fade makes some lines much noisier than the rest.
double local_noise_hz(const dsp::PulsePair& turn, const Grid& grid, const SyncEdges& e, int k) {
    std::vector<double> hz;
    for (int j = std::max(grid.first, k - local_lines); j <= std::min(grid.last, k + local_lines);
         ++j)
        sync_readings(turn, grid, e, j, hz);
    return deviation(hz);
}

// The sync tone (at `tone_hz` in the samples) over the steady part of each sync: its
// amplitude (its part of the samples; noise, which has no steady phase there, averages out)
// and what is left beside it, the noise's power over the whole band. Grid times are in
// baseband samples at `grid_rate`.
struct SyncTone {
    double amplitude = 0;   // sample steps: the strong lines' (a fade is not to move levels)
    double noise = 0;       // sample steps squared: the median over lines
    double typical = 0;     // sample steps: the median line's
    double fit_samples = 0; // the steady part each line's tone is fitted over
    // Each grid's lines' amplitude (sample steps), from its first line; 0: unread.
    std::vector<std::vector<double>> lines;
};

// The steady part of a sync is fitted over whole cycles of the tone, so that the samples'
// mean is their zero line.
size_t sync_fit_samples(double rate, double tone_hz) {
    const double cycles =
        std::floor((sync_check_from_end_seconds - sync_check_until_end_seconds) * tone_hz);
    return size_t(std::lround(cycles / tone_hz * rate));
}

// The sync tone over the steady part of a sync ending at `end` (seconds): its amplitude
// and the power left beside it, over what of it the samples hold; none where they hold
// none of it.
struct SyncFit {
    double amplitude = 0; // sample steps
    double left = 0;      // sample steps squared
};

std::optional<SyncFit> fit_sync(std::span<const uint8_t> samples, double rate, double end,
                                double tone_hz, size_t fit_samples) {
    const auto first = size_t(std::max(0.0, (end - sync_check_from_end_seconds) * rate));
    const auto last = std::min(samples.size(), first + fit_samples);
    if (last <= first) return std::nullopt;
    const double count = double(last - first);
    dsp::Phasor<double> down(-tone_hz, rate);
    Complex sum = 0;
    double level = 0;
    for (size_t n = first; n < last; ++n) {
        sum += down.mix(samples[n] - 127.5);
        level += samples[n];
    }
    level /= count;
    const Complex part = 2.0 * sum / count;
    dsp::Phasor<double> up(tone_hz, rate);
    double left = 0;
    for (size_t n = first; n < last; ++n) {
        const double v = samples[n] - level - up.mix(part).real();
        left += v * v;
    }
    return SyncFit{std::abs(part), left / count};
}

SyncTone sync_tone(std::span<const uint8_t> samples, double rate, const std::vector<Grid>& grids,
                   const std::vector<SyncEdges>& edges, double grid_rate, double tone_hz) {
    std::vector<double> amplitudes, noises;
    std::vector<std::vector<double>> lines;
    for (const Grid& grid : grids)
        lines.emplace_back(size_t(std::max(0, grid.last - grid.first + 1)), 0.0);
    const size_t fit_samples = sync_fit_samples(rate, tone_hz);
    for_each_line(grids, edges, [&](const Grid& grid, const SyncEdges& e, int k) {
        const auto fit =
            fit_sync(samples, rate, sync_end(grid, e, k) / grid_rate, tone_hz, fit_samples);
        if (!fit) return;
        amplitudes.push_back(fit->amplitude);
        noises.push_back(fit->left);
        lines[size_t(&grid - grids.data())][size_t(k - grid.first)] = fit->amplitude;
    });
    if (amplitudes.empty()) return {};
    const double typical = median(amplitudes);
    const auto strong = amplitudes.begin() + long(amplitudes.size() * 9 / 10);
    std::nth_element(amplitudes.begin(), strong, amplitudes.end());
    return {*strong, median(noises), typical, double(fit_samples), std::move(lines)};
}

// The amplitudes `tone` measured on the lines of `grid` (one of `grids`), from its first
// line; none where nothing was measured.
std::span<const double> line_amplitudes(const SyncTone& tone, const std::vector<Grid>& grids,
                                        const Grid& grid) {
    return tone.lines.empty() ? std::span<const double>{}
                              : tone.lines[size_t(&grid - grids.data())];
}

// The noise line k of `grid` (one of `grids`) will show, from the weaker of the syncs
// that bound it: against the same noise a tone's frequency strays inversely to its
// amplitude. A fast fade's trough, which the syncs of the lines around it hardly show,
// is read as smoothly as its own syncs ask.
double weak_sync_noise_hz(const SyncTone& tone, const std::vector<Grid>& grids, const Grid& grid,
                          int k, double noise_hz) {
    const auto amplitudes = line_amplitudes(tone, grids, grid);
    if (amplitudes.empty()) return noise_hz;
    const auto i = size_t(k - grid.first);
    double weaker = amplitudes[i];
    if (i + 1 < amplitudes.size() && amplitudes[i + 1] > 0)
        weaker = std::min(weaker, amplitudes[i + 1]);
    return weaker > 0 ? noise_hz * tone.typical / weaker : noise_hz;
}

// Whether every line within `steady_lines` of line k of `grid` sounds its sync at least
// `steady_tone` as loud as line k does: no fade's trough near it (a line whose sync was
// not measured is passed over, and is never steady itself). In a slow fade the picture's
// noise, a median over all lines, overstates a strong line's own; in a fast one a strong
// line helps read the trough beside it, which it does better read at the picture's noise
// than at its own: then it is read by its peaks as the trough is, so that its spectra add
// to the trough's, and its weight is nearer the trough's.
constexpr int steady_lines = 3;
constexpr double steady_tone = 0.4;

bool steady_around(const SyncTone& tone, const std::vector<Grid>& grids, const Grid& grid, int k) {
    const auto amplitudes = line_amplitudes(tone, grids, grid);
    if (amplitudes.empty()) return false;
    const double own = amplitudes[size_t(k - grid.first)];
    for (int j = std::max(grid.first, k - steady_lines); j <= std::min(grid.last, k + steady_lines);
         ++j) {
        const double a = amplitudes[size_t(j - grid.first)];
        if (a > 0 && a < steady_tone * own) return false;
    }
    return own > 0;
}

// A line whose sync tone stands no higher than band noise alone would show it: over the
// n samples of the steady part, noise of power p gives the tone an amplitude of about
// 2 sqrt(p / n); noise that happens to sound the tone there gives a few times that.
constexpr double noise_sync_power = 7; // the sync tone's power against noise alone's
// A picture's last lines may fade out with their syncs. A line that only continues a
// picture short of its lines needs less: noise that sounds the tone there at most paints
// a line after the picture, where noise before it would move the whole picture down.
// Noise alone after a picture sounds it so at about one line in 80.
constexpr double continuing_sync_power = 5;

// The sync tone's power that noise of power `noise` alone gives over `fit_samples`.
double noise_alone_power(double noise, double fit_samples) {
    return 4 * std::max(noise, min_noise_power) / fit_samples;
}

// Drops the lines at either end of each grid whose sync is noise that fell in line (before
// the picture, the grid would move it down by as many lines); whether any was dropped.
bool without_noise_ends(std::vector<Grid>& grids, const SyncTone& tone) {
    const double noise_alone = noise_alone_power(tone.noise, tone.fit_samples);
    bool dropped = false;
    for (size_t g = 0; g < grids.size() && g < tone.lines.size(); ++g) {
        Grid& grid = grids[g];
        const auto& amplitudes = tone.lines[g];
        const auto noise = [&](int k) {
            const double a = amplitudes[size_t(k - grid.first)];
            return a * a < noise_sync_power * noise_alone;
        };
        int first = grid.first, last = grid.last;
        while (first < last && noise(first))
            ++first;
        while (last > first && noise(last))
            --last;
        dropped |= first != grid.first || last != grid.last;
        grid.first = first, grid.last = last;
    }
    return dropped;
}

// Lines past each grid's last found sync, while the picture is short of its lines and
// their syncs sound the tone as a continuing line's must (continuing_sync_power, against
// the picture's noise or their own, the larger): the line timing finds no sync in a deep
// fade's trough, and after the last found one there is no later sync to bridge to. Grid
// times in baseband samples at `grid_rate`; whether any line was added.
bool with_faded_ends(std::vector<Grid>& grids, const std::vector<SyncEdges>& edges,
                     std::span<const uint8_t> samples, double rate, double grid_rate,
                     double tone_hz, const SyncTone& tone) {
    const size_t fit_samples = sync_fit_samples(rate, tone_hz);
    const double samples_end = double(samples.size()) / rate * grid_rate;
    bool added = false;
    for (size_t g = 0; g < grids.size(); ++g) {
        Grid& grid = grids[g];
        const double until = g + 1 < grids.size()
                                 ? std::min(samples_end, picture_start(grids[g + 1], edges[g + 1]))
                                 : samples_end;
        while (grid.last - grid.first + 1 < picture_lines) {
            const int k = grid.last + 1;
            if (next_sync_start(grid, edges[g], k) > until) break;
            const auto fit = fit_sync(samples, rate, sync_end(grid, edges[g], k) / grid_rate,
                                      tone_hz, fit_samples);
            if (!fit) break;
            // A fade weakens the tone, not the noise; what follows a picture cut short (the
            // next one's header, louder noise) leaves its own power beside the tone.
            const double noise = std::max(tone.noise, fit->left);
            if (fit->amplitude * fit->amplitude <
                continuing_sync_power * noise_alone_power(noise, double(fit_samples)))
                break;
            grid.last = k;
            added = true;
        }
    }
    return added;
}

// Each line's neighbours' value, summed (the first and last line have one neighbour,
// counted twice).
std::vector<double> beside(const std::vector<double>& v) {
    std::vector<double> near(v.size());
    for (size_t i = 0; i < v.size(); ++i) {
        const size_t before = i > 0 ? i - 1 : std::min(i + 1, v.size() - 1);
        const size_t after = i + 1 < v.size() ? i + 1 : before;
        near[i] = v[before] + v[after];
    }
    return near;
}

constexpr double weakest_lines = 0.2;
constexpr double faded_tone = 0.6; // the weakest fifth's syncs against the median line's

// The lines' parts of the noise's pull to take the median of (noise_step): in a fade, the
// fifth of the lines whose neighbours' syncs (`tones`, one a line) sound weakest; else all.
std::vector<double> pull_parts(const std::vector<double>& tones, const std::vector<double>& parts) {
    const std::vector<double> near = beside(tones);
    std::vector<size_t> lines(parts.size());
    std::iota(lines.begin(), lines.end(), size_t{0});
    std::sort(lines.begin(), lines.end(), [&](size_t i, size_t j) { return near[i] < near[j]; });
    const auto weak = size_t(std::ceil(weakest_lines * double(lines.size())));
    const bool faded = near[lines[weak - 1]] <= faded_tone * near[lines[lines.size() / 2]];
    std::vector<double> chosen;
    for (size_t i = 0; i < (faded ? weak : lines.size()); ++i)
        chosen.push_back(parts[lines[i]]);
    return chosen;
}

// Noise filtered to the band turns its phase little from one sample to the next: it adds
// a real part to every step's product, which pulls each reading towards the band's centre,
// the more the weaker the signal. In the syncs, where the tone is known, a line's mean
// product is the tone's turn plus that part. Taken from the middle of the sync only: the
// band's own filter spreads the picture's tones about 2 ms into either end of it (a web
// stream's codec further), which adds a part that is no noise. What leaks in still grows
// with the signal and in a fade's trough would push every reading off (bright), so in a
// fade the part is taken where the signal is weakest: the median over the fifth of the
// lines whose neighbours' syncs sound weakest (the neighbours', so that noise that weakens
// a line's own reading does not pick it). A signal that wavers less (a codec's, noise's)
// keeps the median over all lines.
double noise_step(const dsp::PulsePair& turn, const std::vector<Grid>& grids,
                  const std::vector<SyncEdges>& edges) {
    const double rate = turn.rate();
    std::vector<double> tones, parts;
    for_each_line(grids, edges, [&](const Grid& grid, const SyncEdges& e, int k) {
        const double tone_step = dsp::two_pi * (sync_hz / grid.clock(rate) - centre_hz) / rate;
        const double end = sync_end(grid, e, k);
        const double from = end - pull_from_end_seconds * rate;
        const double to = end - pull_until_end_seconds * rate;
        if (from < 0 || to > double(turn.size() - 1)) return;
        const Complex mean = turn.turned(from, to) / (to - from);
        const double tone = mean.imag() / std::sin(tone_step);
        tones.push_back(tone);
        parts.push_back(mean.real() - tone * std::cos(tone_step));
    });
    if (parts.empty()) return 0;
    std::vector<double> chosen = pull_parts(tones, parts);
    return std::max(0.0, median(chosen));
}

// The noise's pull where the picture is: the band noise's power times how far band noise
// correlates over one sample, the power measured span by span over the lines' pictures
// (silence around them would outvote them) as the samples' power less what stays coherent
// over a lag at which band noise no longer correlates (a steady tone stays whole). A
// codec's error follows the tones it codes: in the picture it centres less on the band
// than in the syncs, whose short tone it codes worse, so the syncs' pull pushed the
// picture's tones off the centre (bright ones brighter). A tone that changes within a span
// loses coherence too and counts as noise, so the median over spans errs high, as the
// syncs' pull may: the smaller of the two is taken.
constexpr double pull_span_seconds = 0.004;

double picture_pull(const Baseband& band, double cutoff_hz, const std::vector<Grid>& grids,
                    const std::vector<SyncEdges>& edges) {
    const double rate = band.rate;
    const auto lag = size_t(std::max(1L, std::lround(rate / (2 * cutoff_hz))));
    const auto span = size_t(pull_span_seconds * rate);
    const double turn = dsp::two_pi * cutoff_hz / rate;
    const double one_step = std::sin(turn) / turn;
    std::vector<double> pulls;
    for_each_line(grids, edges, [&](const Grid& grid, const SyncEdges& e, int k) {
        const double end = double(band.z.size());
        const auto first = size_t(std::clamp(sync_end(grid, e, k), 0.0, end));
        const auto last = size_t(std::clamp(next_sync_start(grid, e, k), 0.0, end));
        for (size_t from = first; from + span + lag <= last; from += span) {
            double power = 0;
            Complex lagged = 0;
            for (size_t n = from; n < from + span; ++n) {
                const Complex z = band.z[n];
                power += std::norm(z);
                lagged += Complex(band.z[n + lag]) * std::conj(z);
            }
            pulls.push_back(one_step * (power - std::abs(lagged)) / double(span));
        }
    });
    return pulls.empty() ? 0 : median(pulls);
}

// Whether the calibration header ends where the picture's first sync begins at `start`:
// nearly every part of both leaders sounds their tone (a stretch of picture of the same
// mean tone holds syncs, which throw off a third of the parts).
bool header_before(const dsp::PulsePair& turn, double start, double clock) {
    const double rate = turn.rate();
    const auto sounds_leader = [&](double from_s, double to_s) {
        const double window = leader_window_seconds * clock * rate;
        int parts = 0, off = 0;
        for (double t = start - from_s * clock * rate; t + window <= start - to_s * clock * rate;
             t += window / 2) {
            const auto hz = turn.frequency(t, t + window);
            ++parts;
            off += !hz || std::abs(*hz * clock - dsp::bw8.leader_hz) > leader_check_hz;
        }
        return parts > 0 && off <= parts * leader_parts_off;
    };
    return sounds_leader(header_seconds - 0.01, header_seconds - leader_seconds) &&
           sounds_leader(header_seconds - leader_seconds - 0.02, bits_seconds + 0.01);
}

// A header found before the grid's picture: the picture starts after it, at the grid's
// first line past the header (lines the grid took from the header's bits are dropped; a
// first line or two lost in noise are taken back).
bool skip_header(Grid& grid, const SyncEdges& edges, const dsp::PulsePair& turn, double clock) {
    for (int k = grid.first - lost_first_lines; k <= grid.last && k <= grid.first + header_lines;
         ++k)
        if (header_before(turn, sync_end(grid, edges, k) - edges.length, clock)) {
            grid.first = k;
            return true;
        }
    return false;
}

// A tone's amplitude (sample steps) in the syncs beside the sync tone: both fitted to the
// steady part of each sync by least squares, the median over lines.
double tone_in_syncs(std::span<const uint8_t> samples, double rate, const Timing& timing,
                     double sync, double hz) {
    std::vector<double> amplitudes;
    for_each_line(timing.grids, timing.edges, [&](const Grid& grid, const SyncEdges& e, int k) {
        const double end = sync_end(grid, e, k) / timing.narrow.rate;
        const auto first = long((end - sync_check_from_end_seconds) * rate);
        const auto last = long((end - sync_check_until_end_seconds) * rate);
        if (first < 0 || last > long(samples.size()) || last <= first) return;
        dsp::Phasor<double> u(sync, rate), v(hz, rate);
        Complex uv = 0, ux = 0, vx = 0;
        for (long n = first; n < last; ++n, u.step(), v.step()) {
            const double x = samples[size_t(n)] - 127.5;
            uv += std::conj(u.value()) * v.value();
            ux += std::conj(u.value()) * x;
            vx += std::conj(v.value()) * x;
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

// A band the picture is read from, at one sharpness's cutoff: its pulse pairs, and the
// baseband itself where the sharpness reads pixels by their peak (else empty).
struct Band {
    Baseband baseband;
    dsp::PulsePair turn;
};

// A line as read, before it is painted.
struct ReadLine {
    const Grid* grid;
    const SyncEdges* edges;
    int k;
    double sync_at; // where its sync ends, in input samples
    bool paints;    // by this stretch
    double noise_hz = 0;
    LineTones tones = {};
    LineSpectra spectra = {};
};

// Each line's noise is its own, but the lines above and below show nearly the same pixels:
// on a weak line each pixel takes the mean with the lines above and below (the more, the
// weaker the line: its sharpness's lines_each_side) where they agree within what the noise
// allows (a hard edge across lines, a stripe, stays). Each reading counts by how clean its
// line is (the inverse of its noise's variance), so that in a fade a trough line's
// stronger neighbours outweigh its own reading.
constexpr double agree_noise = 1.0; // of the line's noise in the syncs
// Below the FM threshold a weak line's own reading may be a click, which the neighbours
// that would mend it all disagree with: a reading this far (of the line's noise) from both
// lines next to it, while those two agree within the noisier one's noise, is judged as
// the neighbours are, against those two's mean instead. A stripe or an edge across lines
// has a line next to it on its own side, so it stays.
constexpr double click_noise = 0.7;

// A line as the lines around it see it: its tones (none: no such line in the grid, or
// not read), its noise and how much its readings count.
struct Beside {
    const LineTones* tones = nullptr;
    double noise_hz = 0;
    double weight = 0;
    const LineSpectra* spectra = nullptr;

    std::optional<double> tone(size_t c) const {
        return tones && c < tones->size() ? (*tones)[c] : std::nullopt;
    }
};

Beside beside(const ReadLine& line) {
    constexpr double least_noise_hz = 1; // a clean line's noise may measure 0
    const double noise = std::max(line.noise_hz, least_noise_hz);
    return {&line.tones, line.noise_hz, 1 / (noise * noise), &line.spectra};
}

// The lines within `reach` of line i of `read` in the same grid, nearest first: above,
// below, two above... A line past the grid's end is an empty Beside, so the two lines next
// to line i are always the first two.
std::vector<Beside> lines_beside(const std::vector<ReadLine>& read, size_t i, size_t reach) {
    const ReadLine& own = read[i];
    const auto line = [&](size_t j) {
        return j < read.size() && read[j].grid == own.grid &&
                       std::abs(read[j].k - own.k) == std::abs(long(j) - long(i))
                   ? beside(read[j])
                   : Beside{};
    };
    std::vector<Beside> near;
    for (size_t d = 1; d <= reach; ++d) {
        near.push_back(i >= d ? line(i - d) : Beside{});
        near.push_back(line(i + d));
    }
    return near;
}

// Where own's reading at column c is a click (see click_noise): the mean of the two lines
// next to it, to judge the neighbours against.
std::optional<double> click_mended(const Beside& own, const Beside& above, const Beside& below,
                                   size_t c) {
    const auto up = above.tone(c), down = below.tone(c);
    if (!up || !down) return std::nullopt;
    const double hz = *own.tone(c);
    const double off = click_noise * own.noise_hz;
    if (std::abs(*up - hz) <= off || std::abs(*down - hz) <= off ||
        std::abs(*up - *down) > std::max(above.noise_hz, below.noise_hz))
        return std::nullopt;
    return (*up * above.weight + *down * below.weight) / (above.weight + below.weight);
}

// A tone read on one of the lines a pixel is shared by, and how much it counts.
struct Vote {
    double hz;
    double weight;
};

// The votes' mean, each by its weight, over those within `allowed` of `reference` (that
// where none is).
double agreeing_mean(std::span<const Vote> votes, double reference, double allowed) {
    double sum = 0, weight = 0;
    for (const Vote& v : votes)
        if (std::abs(v.hz - reference) <= allowed) {
            sum += v.hz * v.weight;
            weight += v.weight;
        }
    return weight > 0 ? sum / weight : reference;
}

// Below the FM threshold, which a line this noisy is, its own reading is a poor judge of
// which neighbours agree with it.
constexpr double poor_judge_noise_hz = 70;

// Below the FM threshold a line's own spectrum now and then peaks at noise, which a mean
// of the readings takes in; the sum of the spectra of several lines that share the tone
// still peaks at it. Where own was read by its spans' strongest tones: the peak of column
// c's spectra summed over own and the neighbours whose readings are within `allowed` of
// `reference` (each spectrum as its shape, in which a clean line's peak stands out more);
// none where none of those was read so. Each of those lines also adds the columns
// `pair_columns` either side of c where both agree, at `pair_weight`: a flat area or a
// steady slope (the two lean to either side alike), not an edge.
constexpr size_t pair_columns = 4;
constexpr float pair_weight = 0.5;
std::optional<double> summed_peak(const Beside& own, const std::vector<Beside>& near, size_t c,
                                  double reference, double allowed) {
    const dsp::Comb& comb = own.spectra->comb;
    if (own.spectra->column(c).empty()) return std::nullopt;
    std::array<float, dsp::Comb::most> whole{};
    const std::span<float> sum(whole.data(), comb.size);
    bool summed = false;
    const auto agrees = [&](const Beside& line, size_t column) {
        const auto tone = line.tone(column);
        return tone && std::abs(*tone - reference) <= allowed;
    };
    const auto add = [&](const Beside& line) {
        if (!agrees(line, c) || line.spectra->comb != comb) return;
        const auto power = line.spectra->column(c);
        for (size_t i = 0; i < power.size(); ++i)
            sum[i] += power[i];
        summed |= !power.empty();
        if (c < pair_columns || !agrees(line, c - pair_columns) || !agrees(line, c + pair_columns))
            return;
        const auto left = line.spectra->column(c - pair_columns);
        const auto right = line.spectra->column(c + pair_columns);
        if (left.empty() || right.empty()) return;
        for (size_t i = 0; i < left.size(); ++i)
            sum[i] += pair_weight * (left[i] + right[i]);
    };
    add(own);
    for (const Beside& line : near)
        if (line.tones) add(line);
    // none: nothing that agrees was read by peaks (own's reading was mended away, the
    // neighbours read the next sync's tone)
    if (!summed) return std::nullopt;
    return comb.peak(sum) * own.spectra->clock;
}

// Own's tone at column c shared with the neighbours (`near`, lines_beside's) that agree
// with its own reading (or the mended one). On a poorly judged line the neighbours are
// judged again, against that first mean (on a cleaner line, a second look only blurs
// fine detail), and where own was read by peaks the tone is the peak of the spectra of
// those that agree.
double shared_tone(const Beside& own, const std::vector<Beside>& near, size_t c) {
    const double hz = *own.tone(c);
    std::array<Vote, 1 + 2 * most_lines_each_side> votes;
    size_t count = 0;
    votes[count++] = {hz, own.weight};
    for (const Beside& n : near)
        if (const auto tone = n.tone(c)) votes[count++] = {*tone, n.weight};
    const std::span<const Vote> all(votes.data(), count);
    const double allowed = agree_noise * own.noise_hz;
    const double first =
        agreeing_mean(all, click_mended(own, near[0], near[1], c).value_or(hz), allowed);
    if (own.noise_hz <= poor_judge_noise_hz) return first;
    const double mean = agreeing_mean(all, first, allowed);
    return summed_peak(own, near, c, mean, allowed).value_or(mean);
}

std::vector<LineTones> across_lines(const std::vector<ReadLine>& read) {
    std::vector<LineTones> out;
    out.reserve(read.size());
    for (size_t i = 0; i < read.size(); ++i) {
        const ReadLine& own = read[i];
        out.push_back(own.tones);
        const auto reach = size_t(sharpness_for(own.noise_hz).lines_each_side);
        if (reach == 0) continue;
        const Beside self = beside(own);
        const auto near = lines_beside(read, i, reach);
        for (size_t c = 0; c < own.tones.size(); ++c)
            if (own.tones[c]) out.back()[c] = shared_tone(self, near, c);
    }
    return out;
}

} // namespace

Picture demodulate(std::span<const uint8_t> received, double rate, Settings settings,
                   Stretch stretch) {
    Picture picture;
    picture.window = std::move(stretch.window);
    picture.window.resize(size_t(window_size) * window_size);
    picture.lines = stretch.lines_before;
    picture.painted_to = stretch.painted_to;
    if (rate < lowest_rate || rate > highest_rate || settings.contrast < 1) return picture;
    const std::vector<uint8_t> input = without_impulses(received, rate);
    const auto carriers = carriers_in(input, rate);
    const auto cleaned =
        carriers.empty() ? std::vector<uint8_t>{} : without_carriers(input, rate, carriers);
    const std::span<const uint8_t> samples = carriers.empty() ? input : cleaned;
    Timing timing = tuned(samples, rate);
    auto& grids = timing.grids;
    const auto& edges = timing.edges;
    const double noise_hz = sync_noise_hz(timing.turn, grids, edges);
    // In strong noise a true sync may fail the check as well; then nothing is dropped.
    if (noise_hz <= trim_noise_hz)
        for (size_t g = 0; g < grids.size(); ++g)
            trim(grids[g], timing.turn, edges[g]);
    const double clock = timing.clock();
    picture.header = stretch.input_start && !grids.empty() &&
                     skip_header(grids[0], edges[0], timing.turn, clock);
    const double tone_hz = sync_hz / clock + timing.shift;
    SyncTone tone = sync_tone(samples, rate, grids, edges, timing.narrow.rate, tone_hz);
    if (without_noise_ends(grids, tone))
        tone = sync_tone(samples, rate, grids, edges, timing.narrow.rate, tone_hz);
    if (with_faded_ends(grids, edges, samples, rate, timing.narrow.rate, tone_hz, tone))
        tone = sync_tone(samples, rate, grids, edges, timing.narrow.rate, tone_hz);
    // The picture's band for each sharpness its lines ask for, made when first asked.
    std::map<double, Band> bands;
    const auto band_for = [&](const Sharpness& sharpness) -> const Band& {
        auto found = bands.find(sharpness.cutoff_hz);
        if (found == bands.end()) {
            Baseband b = baseband(samples, rate, sharpness.cutoff_hz, timing.shift);
            dsp::PulsePair turn(b.z, b.rate, centre_hz);
            turn.leave_out(std::min(noise_step(turn, grids, edges),
                                    picture_pull(b, sharpness.cutoff_hz, grids, edges)));
            if (!sharpness.peak) b.z = {};
            found = bands.emplace(sharpness.cutoff_hz, Band{std::move(b), std::move(turn)}).first;
        }
        return found->second;
    };
    const auto line_noise_hz = [&](const Grid& grid, const SyncEdges& e, int k) {
        const double local = local_noise_hz(timing.turn, grid, e, k);
        const double own = weak_sync_noise_hz(tone, grids, grid, k, noise_hz);
        if (local > faded_noise * noise_hz) return std::max(local, own);
        return steady_around(tone, grids, grid, k) ? own : std::max(noise_hz, own);
    };
    const auto reading_for = [&](double line_noise) {
        const Sharpness& sharpness = sharpness_for(line_noise);
        const Band& band = band_for(sharpness);
        return Reading{band.turn, band.baseband.z, settings, sharpness, {tone.amplitude, rate}};
    };
    // Line positions as the classic decoder counts them: each sync moves one position down
    // (the first line sync to the second position), and after the last position the
    // picture wraps to the top. After a header the picture starts at the top: its tones,
    // and whatever came before it, are no syncs.
    int& line = picture.lines;
    if (stretch.input_start)
        line = grids.empty() || picture.header
                   ? 0
                   : syncs_before(timing.turn, picture_start(grids[0], edges[0]), settings.sync);
    std::vector<ReadLine> read;
    for_each_line(grids, edges, [&](const Grid& grid, const SyncEdges& e, int k) {
        const double sync_at = sync_end(grid, e, k) / timing.narrow.rate * rate;
        read.push_back({&grid, &e, k, sync_at, stretch.paints(sync_at, line_seconds * rate / 2)});
    });
    for (size_t i = 0; i < read.size(); ++i) {
        constexpr auto reach = size_t(most_lines_each_side);
        bool needed = false; // by a line this stretch paints
        for (size_t j = i > reach ? i - reach : 0; j <= i + reach && j < read.size(); ++j)
            needed |= read[j].paints;
        if (!needed) continue;
        ReadLine& r = read[i];
        r.noise_hz = line_noise_hz(*r.grid, *r.edges, r.k);
        r.tones = read_line(reading_for(r.noise_hz), *r.grid, *r.edges, r.k, r.spectra);
    }
    const auto smoothed = across_lines(read);
    for (size_t i = 0; i < read.size(); ++i) {
        if (!read[i].paints) continue;
        paint_tones(picture.window, reading_for(read[i].noise_hz), smoothed[i],
                    (++line) % line_positions);
        picture.painted_to = read[i].sync_at;
    }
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
