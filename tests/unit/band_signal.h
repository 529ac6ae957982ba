// Synthetic band recordings for the picture detector's tests and measurements: 8-second
// black-and-white pictures with the senders' variations, distractors and noise.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "dsp/oscillator.h"

namespace band {

// How one sender transmits a picture.
struct Sender {
    double sync_seconds = 0.007;
    double clock = 1.0;  // 1.01: its lines last 1% longer
    bool header = false; // calibration leader and mode code first
    int lines = 120;
};

class Recording {
  public:
    explicit Recording(double rate, uint32_t seed = 1) : rate_(rate), random_(seed), sine_(rate) {}

    double rate() const { return rate_; }
    double seconds() const { return double(x_.size()) / rate_; }

    // A phase-continuous tone; durations add up exactly.
    void tone(double hz, double seconds, double amplitude) {
        end_ += seconds;
        const auto end_sample = size_t(std::llround(end_ * rate_));
        sine_.tune(hz);
        while (x_.size() < end_sample)
            x_.push_back(float(amplitude * sine_.next()));
    }
    void silence(double seconds) { tone(0, seconds, 0); }

    // Sends a picture (a pattern of gray levels) and returns where its first line sync
    // starts, in seconds.
    double picture(const Sender& s, double amplitude) {
        const double line = s.clock / 15.0;
        if (s.header) {
            for (auto [hz, seconds] : header)
                tone(hz, seconds * s.clock, amplitude);
        }
        const double start = end_;
        const int columns = 229;
        const double pixel = (line - s.sync_seconds) / columns;
        for (int y = 0; y < s.lines; ++y) {
            tone(1200, s.sync_seconds, amplitude);
            for (int x = 0; x < columns; ++x)
                tone(1500 + 800.0 * level(x, y), pixel, amplitude);
        }
        return start;
    }

    // Speech-like bursts: syllables of a few gliding tones with gaps.
    void speech(double seconds, double amplitude) {
        std::uniform_real_distribution<double> pitch(300, 2600), length(0.05, 0.25);
        const double until = end_ + seconds;
        while (end_ < until) {
            const double hz = pitch(random_);
            for (int i = 0; i < 5; ++i)
                tone(hz * (1 + 0.04 * i), length(random_) / 5, amplitude);
            silence(length(random_) / 2);
        }
    }

    // White Gaussian noise over everything so far.
    void add_noise(double rms) {
        std::normal_distribution<float> noise(0, float(rms));
        for (float& v : x_)
            v += noise(random_);
    }

    // As the receiver takes them: 8-bit unsigned, rounded, clipped.
    std::vector<uint8_t> samples() const {
        std::vector<uint8_t> out(x_.size());
        std::transform(x_.begin(), x_.end(), out.begin(), [](float v) {
            return uint8_t(std::clamp(std::lround(v * 128.0f) + 128, 0L, 255L));
        });
        return out;
    }
    std::vector<float>& values() { return x_; }

    // The gray pattern: bars across, changing every 8 lines, 0.0 black to 1.0 white.
    static double level(int x, int y) { return double((x / 29 + y / 8) % 8) / 7.0; }

  private:
    // Leader, break, leader, start bit, mode code 0x02 (seven bits and parity), stop bit.
    static constexpr std::pair<double, double> header[] = {
        {1900, 0.300}, {1200, 0.010}, {1900, 0.300}, {1200, 0.030}, {1300, 0.030},
        {1100, 0.030}, {1300, 0.030}, {1300, 0.030}, {1300, 0.030}, {1300, 0.030},
        {1300, 0.030}, {1100, 0.030}, {1200, 0.030}};

    double rate_;
    std::mt19937 random_;
    dsp::Sine sine_;
    double end_ = 0;
    std::vector<float> x_;
};

// The noise rms that puts a tone of `amplitude` at `snr_db` in a 6 kHz band.
inline double noise_for(double amplitude, double snr_db, double rate) {
    const double in_band = std::min(1.0, 6000.0 / (rate / 2));
    return amplitude / std::sqrt(2 * std::pow(10, snr_db / 10) * in_band);
}

} // namespace band
