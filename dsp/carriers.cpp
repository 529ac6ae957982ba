// A carrier is a line in the band's spectrum that stands in every stretch of the
// recording: the spectrum of each third of a second (the band mixed down and decimated),
// the median over the stretches (so that what a picture holds for a while, a flat area or
// the syncs, does not count), and its bins far above their neighbourhood and holding a fair
// share of the band's power (a clean picture's own lines never do). Each carrier is
// then followed through the recording (its level and phase averaged over a tenth of a
// second) and subtracted. As a band streams in (the picture detector's), the stretches
// are the last second's, a tone must also sound through the syncs, and it is followed by
// what came before alone.
//
// The transforms are 1024 or 2048 points, a few a second: a plain radix-2 FFT serves,
// where a library would add a dependency for a few microseconds.
#include "dsp/carriers.h"

#include "dsp/oscillator.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>
#include <numbers>
#include <numeric>

namespace demod {
namespace {

using Complex = std::complex<double>;
constexpr double two_pi = 2 * std::numbers::pi;

constexpr double centre_hz = 1800;
constexpr double analysis_rate = 3000; // about: the band mixed down and block-averaged
constexpr size_t segment = 1024;       // samples of the analysis per spectrum
constexpr double lowest_hz = 1000, highest_hz = 2600;
constexpr double neighbourhood_hz = 150;
constexpr double standing_out_by = 10; // a carrier's power against its neighbourhood's median
constexpr double least_share = 0.04;   // and against the band's (a carrier of -16 dB or more)
constexpr int most_carriers = 3;
constexpr double tracking_seconds = 0.1;
// As the band streams in: carriers stand in this many segments, are followed this closely
// and are spared this near the syncs' tone.
constexpr size_t streaming_segment = 2048;
constexpr size_t steady_segments = 3;
constexpr double streaming_tracking_seconds = 0.03;
constexpr double spared_width_hz = 100;
// A tone that stops at every line sync (a picture's flat area) is no carrier: where the
// sync tone holds this share of the power over this long, a carrier keeps this share of its
// usual level.
constexpr double stop_seconds = 0.005; // inside the shortest sync
constexpr double sync_share = 0.3;
constexpr double sounding = 0.5;

void fft(std::vector<Complex>& x) {
    const size_t n = x.size();
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j) std::swap(x[i], x[j]);
    }
    for (size_t length = 2; length <= n; length <<= 1) {
        const Complex turn = std::polar(1.0, -two_pi / double(length));
        for (size_t i = 0; i < n; i += length) {
            Complex w = 1;
            for (size_t k = 0; k < length / 2; ++k, w *= turn) {
                const Complex u = x[i + k], v = x[i + k + length / 2] * w;
                x[i + k] = u + v;
                x[i + k + length / 2] = u - v;
            }
        }
    }
}

double median(std::vector<double> v) {
    std::nth_element(v.begin(), v.begin() + long(v.size() / 2), v.end());
    return v[v.size() / 2];
}

// The band around centre_hz at about analysis_rate: mixed down and averaged in blocks.
std::vector<Complex> analysis_band(std::span<const uint8_t> samples, double rate, size_t block) {
    std::vector<Complex> band;
    const Complex turn = std::polar(1.0, -two_pi * centre_hz / rate);
    Complex phasor = 1, sum = 0;
    for (size_t n = 0; n < samples.size(); ++n) {
        sum += (samples[n] - 127.5) * phasor;
        phasor *= turn;
        if ((n + 1) % block == 0) {
            band.push_back(sum / double(block));
            sum = 0;
            phasor /= std::abs(phasor);
        }
    }
    return band;
}

// The lines standing out of a spectrum of `bins` bins `bin_hz` apart about `centre_hz`
// (bin k holds centre_hz + k * bin_hz; k above half: below the centre), given each bin's
// steady power and the band's whole power: at most most_carriers, strongest first.
std::vector<double> standing_out(const std::function<double(size_t)>& steady_of, size_t bins,
                                 double bin_hz, double centre_hz, double total) {
    const auto hz_of = [&](long k) { return centre_hz + double(k) * bin_hz; };
    const auto index = [&](long k) { return size_t((k % long(bins) + long(bins)) % long(bins)); };
    const long low = std::lround((lowest_hz - centre_hz) / bin_hz);
    const long high = std::lround((highest_hz - centre_hz) / bin_hz);
    const long reach = std::lround(neighbourhood_hz / bin_hz);
    std::vector<double> steady(size_t(high - low + 1 + 2 * reach));
    for (long k = low - reach; k <= high + reach; ++k)
        steady[size_t(k - low + reach)] = steady_of(index(k));
    const auto at = [&](long k) { return steady[size_t(k - low + reach)]; };
    std::vector<std::pair<double, double>> found; // power, hz
    for (long k = low; k <= high; ++k) {
        if (at(k) <= at(k - 1) || at(k) < at(k + 1) || at(k) < least_share * total) continue;
        std::vector<double> around;
        for (long j = k - reach; j <= k + reach; ++j)
            if (std::abs(j - k) > 2) around.push_back(at(j));
        if (at(k) < standing_out_by * median(around)) continue;
        const double a = at(k - 1), b = at(k), c = at(k + 1);
        const double bend = a - 2 * b + c;
        found.push_back({b, hz_of(k) + (bend < 0 ? bin_hz * (a - c) / (2 * bend) : 0)});
    }
    std::sort(found.rbegin(), found.rend());
    std::vector<double> hz;
    for (size_t i = 0; i < found.size() && i < most_carriers; ++i)
        hz.push_back(found[i].second);
    return hz;
}

// The power in each bin of a segment's spectrum (Hann window).
std::vector<double> spectrum(std::vector<Complex> x) {
    for (size_t i = 0; i < x.size(); ++i)
        x[i] *= 0.5 - 0.5 * std::cos(two_pi * double(i) / double(x.size()));
    fft(x);
    std::vector<double> power(x.size());
    for (size_t k = 0; k < x.size(); ++k)
        power[k] = std::norm(x[k]);
    return power;
}

} // namespace

std::vector<double> steady_tones(std::span<const uint8_t> samples, double rate) {
    const auto block = size_t(std::max(1.0, std::round(rate / analysis_rate)));
    const double band_rate = rate / double(block);
    const auto band = analysis_band(samples, rate, block);
    const size_t segments = band.size() / segment;
    if (segments < 3) return {};
    std::vector<std::vector<double>> power(segment, std::vector<double>(segments));
    for (size_t s = 0; s < segments; ++s) {
        const auto p =
            spectrum({band.begin() + long(s * segment), band.begin() + long((s + 1) * segment)});
        for (size_t k = 0; k < segment; ++k)
            power[k][s] = p[k];
    }
    double total = 0;
    for (size_t k = 0; k < segment; ++k)
        total += median(power[k]);
    return standing_out([&](size_t k) { return median(power[k]); }, segment, band_rate / segment,
                        centre_hz, total);
}

namespace {

// Follows a carrier at `hz` through the samples and subtracts it.
void subtract(std::vector<double>& x, double rate, double hz) {
    const Complex turn = std::polar(1.0, two_pi * hz / rate);
    const double follow = 1 - std::exp(-1 / (tracking_seconds * rate));
    // Ahead and behind, so that the follower does not lag the carrier's changes.
    std::vector<Complex> level(x.size());
    Complex phasor = 1, average = 0;
    for (size_t n = 0; n < x.size(); ++n, phasor *= turn) {
        average += (x[n] * std::conj(phasor) - average) * follow;
        level[n] = average;
        if (n % 1024 == 0) phasor /= std::abs(phasor);
    }
    average = level.empty() ? 0 : level.back();
    for (size_t n = x.size(); n-- > 0;) {
        phasor /= turn;
        average += (x[n] * std::conj(phasor) - average) * follow;
        x[n] -= 2 * ((level[n] + average) / 2.0 * phasor).real();
    }
}

} // namespace

std::vector<uint8_t> without_carriers(std::span<const uint8_t> samples, double rate,
                                      const std::vector<double>& carriers) {
    std::vector<double> x(samples.begin(), samples.end());
    for (double& v : x)
        v -= 127.5;
    for (double hz : carriers)
        subtract(x, rate, hz);
    std::vector<uint8_t> out;
    out.reserve(x.size());
    for (double v : x)
        out.push_back(uint8_t(std::clamp(std::lround(v + 127.5), 0L, 255L)));
    return out;
}

CarrierRemover::CarrierRemover(double rate, double centre_hz, double sync_hz)
    : rate_(rate), centre_hz_(centre_hz), sync_hz_(sync_hz),
      follow_(1 - std::exp(-1 / (streaming_tracking_seconds * rate))) {
    segment_.reserve(streaming_segment);
}

std::complex<float> CarrierRemover::take(std::complex<float> z) {
    segment_.push_back(z);
    std::complex<double> out = z;
    for (Carrier& c : carriers_) {
        c.level += (std::complex<double>(z) * std::conj(c.phasor) - c.level) * follow_;
        out -= c.level * c.phasor;
        c.phasor *= c.turn;
    }
    if (segment_.size() == streaming_segment) take_segment();
    return std::complex<float>(out);
}

void CarrierRemover::follow(Carrier& carrier, double hz) const {
    carrier.hz = hz;
    carrier.turn = std::polar(1.0, two_pi * (hz - centre_hz_) / rate_);
    carrier.phasor /= std::abs(carrier.phasor);
    carrier.level_before = carrier.level;
}

void CarrierRemover::take_segment() {
    spectra_.push_back(spectrum(segment_));
    if (spectra_.size() > steady_segments) spectra_.pop_front();
    if (spectra_.size() == steady_segments) find_carriers();
    segment_.clear();
}

// Whether the tone at `hz` sounds through the syncs of the latest segment, where there are
// any: stretches of stop_seconds where the sync tone holds a fair share of the power. Its
// level there against its median level.
bool CarrierRemover::sounds_through_syncs(double hz) const {
    const auto window = size_t(std::max(1.0, std::round(stop_seconds * rate_)));
    dsp::Phasor<double> to_tone(centre_hz_ - hz, rate_), to_sync(centre_hz_ - sync_hz_, rate_);
    std::vector<std::complex<double>> tone(segment_.size() + 1), sync(segment_.size() + 1);
    std::vector<double> power(segment_.size() + 1);
    for (size_t n = 0; n < segment_.size(); ++n) {
        const std::complex<double> z = segment_[n];
        tone[n + 1] = tone[n] + to_tone.mix(z);
        sync[n + 1] = sync[n] + to_sync.mix(z);
        power[n + 1] = power[n] + std::norm(z);
    }
    std::vector<double> levels, in_syncs;
    for (size_t n = window; n < tone.size(); ++n) {
        const double level = std::abs(tone[n] - tone[n - window]);
        levels.push_back(level);
        const double sync_power = std::norm(sync[n] - sync[n - window]) / double(window);
        if (sync_power >= sync_share * (power[n] - power[n - window])) in_syncs.push_back(level);
    }
    return in_syncs.empty() || median(in_syncs) >= sounding * median(levels);
}

// The carriers standing in the last segments' spectra and sounding throughout the latest.
// One already followed keeps its tracker, its frequency moved by how far its phase drifted
// meanwhile.
void CarrierRemover::find_carriers() {
    double total = 0;
    for (const auto& s : spectra_)
        total += std::accumulate(s.begin(), s.end(), 0.0) / double(spectra_.size());
    const auto least_of = [&](size_t k) {
        double least = spectra_[0][k];
        for (const auto& s : spectra_)
            least = std::min(least, s[k]);
        return least;
    };
    const double bin_hz = rate_ / double(streaming_segment);
    std::vector<Carrier> kept;
    for (double hz : standing_out(least_of, streaming_segment, bin_hz, centre_hz_, total)) {
        if (std::abs(hz - sync_hz_) < spared_width_hz || !sounds_through_syncs(hz)) continue;
        const auto same = std::find_if(carriers_.begin(), carriers_.end(), [&](const Carrier& c) {
            return std::abs(c.hz - hz) <= 2 * bin_hz;
        });
        Carrier c{hz, 1};
        if (same != carriers_.end()) {
            c = *same;
            const double drift = std::arg(c.level * std::conj(c.level_before));
            hz = c.hz + drift * rate_ / (two_pi * double(streaming_segment));
        }
        follow(c, hz);
        kept.push_back(c);
    }
    carriers_ = std::move(kept);
}

} // namespace demod
