// Test signals for comparing the decoders: the encoder's tones with the line timing other
// senders use (sync length, line period, header, sound-card clock error), white noise,
// and lost syncs.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <random>
#include <vector>

#include "dsp/signal.h"

namespace demod_signals {

constexpr unsigned rate = 12048; // the receiver's recording rate

struct Timing {
    double sync_seconds = encoder::sync_seconds;
    double clock_error = 0; // +0.01: the sender's clock runs 1% slow against ours
    int lost_sync = -1;     // this line's sync is sent as black picture
    double line_seconds = encoder::line_seconds;
    bool header = false; // the calibration header first
};

// A picture of smooth shading, hard-edged blocks and a ladder of three-line rungs, as
// photographs and captions mix.
inline encoder::Gray scene() {
    encoder::Gray p{encoder::columns, encoder::lines, {}};
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            double v = 128 + 90 * std::sin(x / 23.0) * std::cos(y / 17.0);
            if (x > 40 && x < 90 && y > 20 && y < 60) v = 250;
            if (x > 150 && x < 200 && y > 70 && y < 100) v = 5;
            if (x > 100 && x < 150) v = (y / 3) % 2 ? 230 : 30; // a ladder: rows must not slip
            p.pixels.push_back(uint8_t(std::lround(v)));
        }
    return p;
}

// The picture's lines after a sync of the given length, its columns spread over the
// rest of the line; the samples as a sound card with the given clock error takes them
// at `at_rate`.
inline std::vector<uint8_t> signal(const encoder::Gray& picture, Timing timing,
                                   unsigned at_rate = rate) {
    encoder::Tone tone(at_rate * (1 + timing.clock_error));
    if (timing.header) encoder::play_vis(tone);
    const double pixel = (timing.line_seconds - timing.sync_seconds) / picture.width;
    for (int y = 0; y < picture.height; ++y) {
        tone.play(y == timing.lost_sync ? encoder::black_hz : encoder::sync_hz,
                  timing.sync_seconds);
        for (int x = 0; x < picture.width; ++x)
            tone.play(encoder::level_hz(picture.at(x, y)), pixel);
    }
    return std::move(tone.samples());
}

// The signal at 0.4 of its amplitude (headroom) with white noise over the whole band
// (0..6 kHz at 12048 Hz) at `snr_db`; none for a clean signal.
inline std::vector<uint8_t> with_noise(const std::vector<uint8_t>& clean,
                                       std::optional<double> snr_db, unsigned seed = 1) {
    constexpr double scale = 0.4;
    const double signal_power = std::pow(encoder::amplitude * scale, 2) / 2;
    const double noise_power = snr_db ? signal_power / std::pow(10, *snr_db / 10) : 0;
    std::normal_distribution<double> noise(0, std::sqrt(noise_power));
    std::mt19937 random(seed);
    std::vector<uint8_t> out;
    for (uint8_t s : clean) {
        const double v = 127.5 + (s - 127.5) * scale + noise(random);
        out.push_back(uint8_t(std::clamp(std::lround(v), 0L, 255L)));
    }
    return out;
}

} // namespace demod_signals
