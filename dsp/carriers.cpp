// A carrier is a line in the band's spectrum that stands in every stretch of the
// recording: the spectrum of each third of a second (the band mixed down and decimated),
// the median over the stretches (so that what a picture holds for a while, a flat area or
// the syncs, does not count), and its bins far above their neighbourhood and holding a fair
// share of the band's power (a clean picture's own lines never do). Each carrier is
// then followed through the recording (its level and phase averaged over a tenth of a
// second) and subtracted.
//
// The transforms are 1024 points, a few dozen of them per recording: a plain radix-2 FFT
// serves, where a library would add a dependency for a few microseconds.
#include "dsp/carriers.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace demod {
namespace {

using Complex = std::complex<double>;
constexpr double two_pi = 2 * std::numbers::pi;

constexpr double centre_hz = 1800;
constexpr double analysis_rate = 3000; // about: the band mixed down and block-averaged
constexpr size_t segment = 1024;       // samples of the analysis per spectrum
constexpr double lowest_hz = 1000, highest_hz = 2600;
constexpr double neighbourhood_hz = 150;
constexpr double standing_out = 10;  // a carrier's power against its neighbourhood's median
constexpr double least_share = 0.04; // and against the band's (a carrier of -16 dB or more)
constexpr int most_carriers = 3;
constexpr double tracking_seconds = 0.1;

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

} // namespace

std::vector<double> steady_tones(std::span<const uint8_t> samples, double rate) {
    const auto block = size_t(std::max(1.0, std::round(rate / analysis_rate)));
    const double band_rate = rate / double(block);
    const auto band = analysis_band(samples, rate, block);
    const size_t segments = band.size() / segment;
    if (segments < 3) return {};
    std::vector<std::vector<double>> power(segment, std::vector<double>(segments));
    for (size_t s = 0; s < segments; ++s) {
        std::vector<Complex> x(band.begin() + long(s * segment),
                               band.begin() + long((s + 1) * segment));
        for (size_t i = 0; i < segment; ++i)
            x[i] *= 0.5 - 0.5 * std::cos(two_pi * double(i) / segment);
        fft(x);
        for (size_t k = 0; k < segment; ++k)
            power[k][s] = std::norm(x[k]);
    }
    // Bin k holds centre_hz + k * bin_hz (k above half: below the centre).
    const double bin_hz = band_rate / segment;
    const auto hz_of = [&](long k) { return centre_hz + double(k) * bin_hz; };
    const auto index = [&](long k) {
        return size_t((k % long(segment) + long(segment)) % long(segment));
    };
    const long low = std::lround((lowest_hz - centre_hz) / bin_hz);
    const long high = std::lround((highest_hz - centre_hz) / bin_hz);
    const long reach = std::lround(neighbourhood_hz / bin_hz);
    std::vector<double> steady(size_t(high - low + 1 + 2 * reach));
    for (long k = low - reach; k <= high + reach; ++k)
        steady[size_t(k - low + reach)] = median(power[index(k)]);
    const auto at = [&](long k) { return steady[size_t(k - low + reach)]; };
    double total = 0;
    for (size_t k = 0; k < segment; ++k)
        total += median(power[k]);
    std::vector<std::pair<double, double>> found; // power, hz
    for (long k = low; k <= high; ++k) {
        if (at(k) <= at(k - 1) || at(k) < at(k + 1)) continue;
        std::vector<double> around;
        for (long j = k - reach; j <= k + reach; ++j)
            if (std::abs(j - k) > 2) around.push_back(at(j));
        if (at(k) < standing_out * median(around)) continue;
        if (at(k) < least_share * total) continue;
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

} // namespace demod
