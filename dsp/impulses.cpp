// A noise blanker as receivers have one, for a signal that is one tone at a time. The
// tone's amplitude is steady, so a sample several times the mean size of its neighbours' is
// a click. Setting the click to the zero line would leave a hole a few pixels long that
// reads as noise; instead the gap is filled with the tone around it: a sine obeys
// x[n-1] + x[n+1] = 2 cos(w) x[n], so cos(w) is fitted on either side of the gap and the
// tone carried into it from both ends, cross-faded. The level each side comes from sliding
// sums: one pass and a few operations a sample, where a library would add a dependency
// for a loop.
#include "dsp/impulses.h"

#include <algorithm>
#include <cmath>

namespace demod {
namespace {

constexpr double zero_line = 127.5;
constexpr double level_seconds = 0.01;  // the level each side of a sample, over this long...
constexpr double guard_seconds = 0.001; // ...this far off, so that a click is not its own level
constexpr double click_to_level = 3;    // a tone's peaks are 1.6 times its mean size
// Where the samples around a click miss the fitted tone by more than this share of their
// power (none for a clean tone, 1.5 for white noise at 12 kHz; 0.3: the tone stands less
// than about 6 dB over the noise of the whole band), the click is left as it is: the
// tone fitted there would be noise.
constexpr double most_misfit = 0.3;
constexpr double least_level = 1;          // sample steps: the rounding of silence is no level
constexpr double ringing_seconds = 0.0005; // blanked after the last sample above
constexpr double fit_seconds = 0.001;      // the tone fitted over this long either side

struct Stretch {
    size_t from, to; // [from, to)
};

size_t samples_in(double seconds, double rate) {
    return size_t(std::max(1L, std::lround(seconds * rate)));
}

double value(uint8_t sample) {
    return double(sample) - zero_line;
}

// Twice each sample's distance from the zero line (whole steps, so sums never drift), with
// `pad` zeros either side.
std::vector<uint8_t> padded_sizes(std::span<const uint8_t> samples, size_t pad) {
    std::vector<uint8_t> sizes(samples.size() + 2 * pad, 0);
    for (size_t n = 0; n < samples.size(); ++n)
        sizes[pad + n] = uint8_t(std::abs(2 * samples[n] - 255));
    return sizes;
}

// The stretches to blank, in order, apart. The level before sample n is the mean size
// over [n - guard - window, n - guard), after it over (n + guard, n + guard + window], both
// slid along one sample at a time; past the ends the samples count as silence.
std::vector<Stretch> clicks(std::span<const uint8_t> samples, double rate) {
    const long window = long(samples_in(level_seconds, rate)),
               guard = long(samples_in(guard_seconds, rate));
    const long pad = guard + window + 1;
    const std::vector<uint8_t> sizes = padded_sizes(samples, size_t(pad));
    const auto size = [&](long n) { return long(sizes[size_t(pad + n)]); };
    const long least = std::lround(2 * least_level * double(window));
    const size_t ringing = samples_in(ringing_seconds, rate);
    long before = 0, after = 0;
    for (long k = guard + 1; k <= guard + window; ++k)
        after += size(k);
    std::vector<Stretch> found;
    for (long n = 0; n < long(samples.size()); ++n) {
        if (n > 0) {
            before += size(n - guard - 1) - size(n - guard - window - 1);
            after += size(n + guard + window) - size(n + guard);
        }
        const long level = std::max({before, after, least});
        if (double(size(n) * window) <= click_to_level * double(level)) continue;
        const size_t end = std::min(samples.size(), size_t(n) + 1 + ringing);
        if (!found.empty() && found.back().to >= size_t(n))
            found.back().to = end;
        else
            found.push_back({size_t(n), end});
    }
    return found;
}

// The tone's x[n-1] + x[n+1] = 2 cos(w) x[n] fitted by least squares over stretches.
struct ToneFit {
    double across = 0, power = 0, neighbours = 0;

    void add(const std::vector<uint8_t>& x, long from, long to) {
        for (long n = std::max(from, 1L); n < std::min(to, long(x.size()) - 1); ++n) {
            const double v = value(x[size_t(n)]);
            const double sides = value(x[size_t(n - 1)]) + value(x[size_t(n + 1)]);
            across += v * sides;
            power += 2 * v * v;
            neighbours += sides * sides;
        }
    }
    double cosine() const { return power > 0 ? std::clamp(across / power, -1.0, 1.0) : 0; }
    // The squared error of the fit against the power.
    double misfit() const {
        const double c = cosine();
        return power > 0 ? (neighbours - 4 * c * across + 2 * c * c * power) / power : 1;
    }
};

// The tone carried on for `count` samples from its last two, `last` and `before_last`.
std::vector<double> carried(double last, double before_last, double cosine, size_t count) {
    std::vector<double> tone(count);
    for (double& v : tone) {
        v = 2 * cosine * last - before_last;
        before_last = last;
        last = v;
    }
    return tone;
}

void fill_with_tone(std::vector<uint8_t>& x, Stretch gap, size_t fit) {
    const long from = long(gap.from), to = long(gap.to), count = long(x.size());
    const auto at = [&](long n) { return n >= 0 && n < count ? value(x[size_t(n)]) : 0.0; };
    ToneFit fitted;
    fitted.add(x, from - long(fit), from - 1);
    fitted.add(x, to + 1, to + long(fit));
    if (fitted.misfit() > most_misfit) return;
    const double cosine = fitted.cosine();
    const size_t length = gap.to - gap.from;
    const auto forward = carried(at(from - 1), at(from - 2), cosine, length);
    const auto backward = carried(at(to), at(to + 1), cosine, length);
    for (size_t i = 0; i < length; ++i) {
        const double later = double(i + 1) / double(length + 1);
        const double v = (1 - later) * forward[i] + later * backward[length - 1 - i];
        x[gap.from + i] = uint8_t(std::clamp(std::lround(zero_line + v), 0L, 255L));
    }
}

} // namespace

std::vector<uint8_t> without_impulses(std::span<const uint8_t> samples, double rate) {
    std::vector<uint8_t> out(samples.begin(), samples.end());
    const size_t fit = samples_in(fit_seconds, rate);
    for (const Stretch& gap : clicks(samples, rate))
        fill_with_tone(out, gap, fit);
    return out;
}

} // namespace demod
