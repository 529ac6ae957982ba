#include "dsp/tuning.h"

#include <algorithm>
#include <cmath>

#include "dsp/oscillator.h"

namespace demod {
namespace {

using Complex = std::complex<double>;

constexpr double widest_cutoff_hz = 1000;   // the band for the coarse search
constexpr double widest_mistuning_hz = 250; // tried either way...
constexpr double coarse_step_hz = 50;       // ...in these steps (the sync finder keeps 40 Hz)
constexpr int tuning_rounds = 3;
constexpr double tuning_tolerance_hz = 3;
constexpr double syncs_stand_hz = 15;
constexpr double fine_tuning_hz = 100; // the syncs' spectrum is searched this far...
constexpr double fine_step_hz = 5;     // ...in these steps

int syncs_in(const std::vector<Grid>& grids) {
    int found = 0;
    for (const Grid& g : grids)
        found += g.found;
    return found;
}

// The sync tone tried in steps across the widest band: the one that explains most syncs.
double coarse_shift(std::span<const uint8_t> samples, double rate) {
    const Baseband wide = baseband(samples, rate, widest_cutoff_hz);
    double best = 0;
    int most = 0;
    for (double shift = -widest_mistuning_hz; shift <= widest_mistuning_hz;
         shift += coarse_step_hz) {
        const int found = syncs_in(line_grids(wide, sync_hz + shift));
        if (found > most || (found == most && std::abs(shift) < std::abs(best)))
            best = shift, most = found;
    }
    return best;
}

// The mistuning the syncs show beyond `timing.shift`: where their summed spectrum peaks
// against the sync tone as the clock makes it. Each line's power is summed, so white
// noise adds the same everywhere and moves no peak (the pulse pairs' reading would be
// pulled towards the band's middle); taken from the samples themselves, as the narrow
// band's edge lies near the sync tone and would tilt the peak.
double sync_tone_error(std::span<const uint8_t> samples, double rate, const Timing& timing) {
    const double expected = sync_hz / timing.clock() + timing.shift;
    const auto power_at = [&](double offset) {
        double power = 0;
        for_each_line(timing.grids, timing.edges, [&](const Grid& grid, const SyncEdges& e, int k) {
            const double end = sync_end(grid, e, k) / timing.narrow.rate;
            const auto first = long(std::lround((end - sync_check_from_end_seconds) * rate));
            const auto last = long(std::lround((end - sync_check_until_end_seconds) * rate));
            if (first < 0 || last > long(samples.size())) return;
            dsp::Phasor<double> down(-(expected + offset), rate);
            Complex sum = 0;
            for (long n = first; n < last; ++n)
                sum += down.mix(samples[size_t(n)] - 127.5);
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

} // namespace

Timing::Timing(std::span<const uint8_t> samples, double rate, double shift_hz)
    : shift(shift_hz), narrow(baseband(samples, rate, sync_cutoff_hz, shift_hz)),
      turn(narrow.z, narrow.rate, centre_hz), grids(line_grids(narrow)) {
    for (const Grid& grid : grids)
        edges.push_back(sync_edges(turn, grid));
}

int Timing::syncs() const {
    return syncs_in(grids);
}

double Timing::clock() const {
    const auto longest = std::max_element(grids.begin(), grids.end(), [](auto& a, auto& b) {
        return a.last - a.first < b.last - b.first;
    });
    return longest == grids.end() ? 1 : longest->clock(narrow.rate);
}

Timing tuned(std::span<const uint8_t> samples, double rate) {
    Timing timing(samples, rate, 0);
    bool searched = timing.syncs() < fewest_picture_syncs;
    if (searched) timing = Timing(samples, rate, coarse_shift(samples, rate));
    for (int round = 0; round < tuning_rounds && timing.syncs() > 0; ++round) {
        const double error = sync_tone_error(samples, rate, timing);
        if (std::abs(error) <= tuning_tolerance_hz) break;
        // Syncs found as the samples are but not at the sync tone may be a picture's black
        // (a sender 250 Hz low puts it 50 Hz from the tone): the coarse search decides.
        if (!searched && std::abs(error) > syncs_stand_hz) {
            searched = true;
            Timing found(samples, rate, coarse_shift(samples, rate));
            if (found.syncs() > timing.syncs()) {
                timing = std::move(found);
                continue;
            }
        }
        // The syncs as found stand within this; only what is read later needs the rest.
        if (std::abs(error) <= syncs_stand_hz) {
            timing.shift += error;
            break;
        }
        timing = Timing(samples, rate, timing.shift + error);
    }
    return timing;
}

} // namespace demod
