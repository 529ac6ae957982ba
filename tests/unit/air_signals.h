// What the air and the receiver do to a signal on its way from the sender: mistuning,
// a sound-card clock, fading, a steady carrier, white noise, clicks, the receiver's
// filter and its AGC. Samples in and out are 8-bit unsigned as the tools take them.
#pragma once
#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <numbers>
#include <optional>
#include <random>
#include <vector>

#include "dsp/signal.h"

namespace air {

constexpr double two_pi = 2 * std::numbers::pi;

enum class FadeShape { none, sine, random };
enum class Filter { none, ssb, narrow };

struct Impairments {
    double mistune_hz = 0;
    double clock_error = 0; // +0.03: every tone 3% low and every line 3% long
    FadeShape fade = FadeShape::none;
    double fade_db = 0;               // how deep
    double fade_hz = 0;               // how often
    std::optional<double> carrier_db; // against the signal at its peak
    double carrier_hz = 0;
    std::optional<double> snr_db; // white noise over the whole band, against the peak
    double clicks_per_second = 0;
    Filter filter = Filter::none;
    bool agc = false;
    double margin_seconds = 0.25; // of band noise before and after the transmission
    unsigned seed = 1;
};

// The signal's amplitude in the samples: 0.35 of full scale.
constexpr double level = 0.35 * 127.5;

inline std::vector<double> unit_signal(const std::vector<uint8_t>& samples) {
    std::vector<double> x;
    x.reserve(samples.size());
    for (uint8_t s : samples)
        x.push_back((s - 127.5) / encoder::amplitude);
    return x;
}

inline double sinc(double x) {
    return x == 0 ? 1 : std::sin(std::numbers::pi * x) / (std::numbers::pi * x);
}

inline double blackman(int i, int half) {
    const double a = std::numbers::pi * (i + half) / half;
    return 0.42 - 0.5 * std::cos(a) + 0.08 * std::cos(2 * a);
}

// Convolution with odd-length taps centred on each sample.
inline std::vector<double> filtered(const std::vector<double>& x, const std::vector<double>& taps) {
    const long half = long(taps.size() / 2), n = long(x.size());
    std::vector<double> y(x.size());
    for (long i = 0; i < n; ++i) {
        double sum = 0;
        for (long k = std::max(-half, i - n + 1); k <= std::min(half, i); ++k)
            sum += taps[size_t(k + half)] * x[size_t(i - k)];
        y[size_t(i)] = sum;
    }
    return y;
}

inline std::vector<double> bandpass(double rate, double low_hz, double high_hz, int half = 200) {
    std::vector<double> taps;
    for (int i = -half; i <= half; ++i)
        taps.push_back((2 * high_hz / rate * sinc(2 * high_hz / rate * i) -
                        2 * low_hz / rate * sinc(2 * low_hz / rate * i)) *
                       blackman(i, half));
    return taps;
}

// The quadrature part of the analytic signal (a windowed Hilbert transformer).
inline std::vector<double> hilbert(int half = 127) {
    std::vector<double> taps;
    for (int i = -half; i <= half; ++i)
        taps.push_back(i % 2 ? 2 / (std::numbers::pi * i) * blackman(i, half) : 0);
    return taps;
}

// Every frequency moved by `hz`: the analytic signal turned at that rate.
inline std::vector<double> mistuned(const std::vector<double>& x, double rate, double hz) {
    if (hz == 0) return x;
    const auto q = filtered(x, hilbert());
    std::vector<double> y(x.size());
    const std::complex<double> turn = std::polar(1.0, two_pi * hz / rate);
    std::complex<double> phasor = 1;
    for (size_t n = 0; n < x.size(); ++n) {
        y[n] = (std::complex<double>(x[n], q[n]) * phasor).real();
        phasor *= turn;
        if (n % 1024 == 0) phasor /= std::abs(phasor);
    }
    return y;
}

// As a sound card whose clock runs `error` fast takes the signal: windowed-sinc
// interpolation, the signal stretched by 1 + error.
inline std::vector<double> resampled(const std::vector<double>& x, double error) {
    if (error == 0) return x;
    constexpr int half = 16;
    const double stretch = 1 + error;
    std::vector<double> y(size_t(double(x.size()) * stretch));
    for (size_t n = 0; n < y.size(); ++n) {
        const double at = double(n) / stretch;
        const long middle = long(std::floor(at));
        double sum = 0;
        for (long k = middle - half + 1; k <= middle + half; ++k)
            if (k >= 0 && k < long(x.size())) {
                const double d = at - double(k);
                sum += x[size_t(k)] * sinc(d) * (0.5 + 0.5 * std::cos(std::numbers::pi * d / half));
            }
        y[n] = sum;
    }
    return y;
}

// The signal's gain in dB over time: 0 at the peaks, -depth at the deepest. A sine fade
// swings at `hz`; a random one sums three swings near it with random phases.
inline std::vector<double> fade_db(size_t count, double rate, const Impairments& air) {
    std::vector<double> db(count, 0);
    if (air.fade == FadeShape::none || air.fade_db == 0) return db;
    std::mt19937 random(air.seed + 1000);
    std::uniform_real_distribution<double> phase(0, two_pi);
    const double factors[] = {0.7, 1.0, 1.45};
    double phases[3];
    for (double& p : phases)
        p = phase(random);
    for (size_t n = 0; n < count; ++n) {
        const double t = double(n) / rate;
        if (air.fade == FadeShape::sine)
            db[n] = std::cos(two_pi * air.fade_hz * t);
        else
            for (int i = 0; i < 3; ++i)
                db[n] += std::cos(two_pi * air.fade_hz * factors[i] * t + phases[i]);
    }
    const auto [low, high] = std::minmax_element(db.begin(), db.end());
    const double lowest = *low, span = std::max(1e-9, *high - *low);
    for (double& v : db)
        v = -air.fade_db * (1 - (v - lowest) / span);
    return db;
}

// A receiver's AGC: the level follows the louder peaks at once and lets go slowly.
inline void agc(std::vector<double>& x, double rate) {
    const double attack = 1 - std::exp(-1 / (0.002 * rate));
    const double release = 1 - std::exp(-1 / (0.3 * rate));
    double envelope = 1;
    for (double& v : x) {
        const double a = std::abs(v) * std::numbers::pi / 2; // a sine's mean to its peak
        envelope += (a - envelope) * (a > envelope ? attack : release);
        v /= std::max(envelope, 0.05);
    }
}

// Clicks: each a few samples of a decaying swing of random size and sign, at random times.
inline void add_clicks(std::vector<double>& x, double rate, const Impairments& air,
                       std::mt19937& random) {
    if (air.clicks_per_second <= 0) return;
    std::exponential_distribution<double> gap(air.clicks_per_second);
    std::uniform_real_distribution<double> size(1.0, 3.0);
    std::bernoulli_distribution negative(0.5);
    const auto decay = size_t(0.0005 * rate);
    for (double t = gap(random); t * rate < double(x.size()); t += gap(random)) {
        const double peak = size(random) * (negative(random) ? -1 : 1);
        const auto at = size_t(t * rate);
        for (size_t i = 0; i < decay && at + i < x.size(); ++i)
            x[at + i] += peak * std::exp(-3.0 * double(i) / double(decay)) *
                         std::cos(std::numbers::pi * double(i) / 2);
    }
}

// The transmission as the receiver's sound card takes it.
inline std::vector<uint8_t> on_air(const std::vector<uint8_t>& clean, double rate,
                                   const Impairments& air) {
    auto x = mistuned(resampled(unit_signal(clean), air.clock_error), rate, air.mistune_hz);
    const auto fades = fade_db(x.size(), rate, air);
    for (size_t n = 0; n < x.size(); ++n)
        x[n] *= std::pow(10, fades[n] / 20);
    const auto margin = std::vector<double>(size_t(air.margin_seconds * rate), 0.0);
    x.insert(x.begin(), margin.begin(), margin.end());
    x.insert(x.end(), margin.begin(), margin.end());
    std::mt19937 random(air.seed);
    if (air.carrier_db) {
        const double amplitude = std::pow(10, *air.carrier_db / 20);
        for (size_t n = 0; n < x.size(); ++n)
            x[n] += amplitude * std::sin(two_pi * air.carrier_hz * double(n) / rate + 1);
    }
    if (air.snr_db) {
        std::normal_distribution<double> noise(0, std::sqrt(0.5 / std::pow(10, *air.snr_db / 10)));
        for (double& v : x)
            v += noise(random);
    }
    add_clicks(x, rate, air, random);
    if (air.filter == Filter::ssb) x = filtered(x, bandpass(rate, 300, 2700));
    if (air.filter == Filter::narrow) x = filtered(x, bandpass(rate, 1000, 2500));
    if (air.agc) agc(x, rate);
    std::vector<uint8_t> out;
    out.reserve(x.size());
    for (double v : x)
        out.push_back(uint8_t(std::clamp(std::lround(127.5 + level * v), 0L, 255L)));
    return out;
}

} // namespace air
