// The 8-second black-and-white signal as the encoder makes it. Header-only so that the
// tests and benchmarks make exactly the signal the encoder makes.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "dsp/mode.h"
#include "dsp/oscillator.h"

namespace encoder {

// A picture as 8-bit luminance, row by row.
struct Gray {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
    uint8_t at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

// The mode's numbers under the encoder's names.
constexpr int lines = dsp::bw8.lines;
constexpr double line_seconds = dsp::bw8.line_seconds();
constexpr double pixel_seconds = dsp::bw8.pixel_seconds();
constexpr int sync_pixels = dsp::bw8.sync_pixels;
constexpr int columns = dsp::bw8.columns();
constexpr double sync_seconds = dsp::bw8.sync_seconds();
constexpr double sync_hz = dsp::bw8.sync_hz;
constexpr double black_hz = dsp::bw8.black_hz;
constexpr double white_hz = dsp::bw8.white_hz;

constexpr double amplitude = 100.0; // of 127: headroom for resampling by other programs

inline double level_hz(uint8_t v) {
    return black_hz + (white_hz - black_hz) * v / 255.0;
}

// Box-filter resampling to width x height (each output pixel averages the input area
// it covers, so both shrinking and growing keep edges where they belong).
inline Gray resample(const Gray& in, int width, int height) {
    Gray out{width, height, std::vector<uint8_t>(size_t(width) * size_t(height))};
    const double sx = double(in.width) / width, sy = double(in.height) / height;
    for (int y = 0; y < height; ++y) {
        const double y0 = y * sy, y1 = y0 + sy;
        for (int x = 0; x < width; ++x) {
            const double x0 = x * sx, x1 = x0 + sx;
            double sum = 0, area = 0;
            for (int iy = int(y0); iy < in.height && iy < y1; ++iy) {
                const double hy = std::min<double>(iy + 1, y1) - std::max<double>(iy, y0);
                for (int ix = int(x0); ix < in.width && ix < x1; ++ix) {
                    const double hx = std::min<double>(ix + 1, x1) - std::max<double>(ix, x0);
                    sum += in.at(ix, iy) * hx * hy;
                    area += hx * hy;
                }
            }
            out.pixels[size_t(y) * size_t(width) + size_t(x)] = uint8_t(std::lround(sum / area));
        }
    }
    return out;
}

// A phase-continuous tone generator writing 8-bit unsigned samples. Durations add up
// exactly: each tone ends at the sample nearest to its end time.
class Tone {
  public:
    explicit Tone(double rate) : rate_(rate), sine_(rate) {}
    void play(double hz, double seconds) {
        end_ += seconds;
        const auto end_sample = size_t(std::llround(end_ * rate_));
        sine_.tune(hz);
        while (samples_.size() < end_sample)
            samples_.push_back(uint8_t(std::lround(127.5 + amplitude * sine_.next())));
    }
    std::vector<uint8_t>& samples() { return samples_; }

  private:
    double rate_;
    dsp::Sine sine_;
    double end_ = 0;
    std::vector<uint8_t> samples_;
};

inline void play_vis(Tone& tone) {
    constexpr dsp::Mode m = dsp::bw8;
    tone.play(m.leader_hz, m.leader_seconds);
    tone.play(m.sync_hz, m.break_seconds);
    tone.play(m.leader_hz, m.leader_seconds);
    tone.play(m.sync_hz, m.bit_seconds); // start bit
    int ones = 0;
    for (int bit = 0; bit < 7; ++bit) {
        const bool one = (m.vis_code >> bit) & 1;
        ones += one;
        tone.play(one ? m.one_hz : m.zero_hz, m.bit_seconds);
    }
    tone.play(ones % 2 ? m.one_hz : m.zero_hz, m.bit_seconds); // even parity
    tone.play(m.sync_hz, m.bit_seconds);                       // stop bit
}

// The whole transmission for a picture already resampled to columns x lines.
inline std::vector<uint8_t> signal(const Gray& picture, double rate, bool vis) {
    Tone tone(rate);
    if (vis) play_vis(tone);
    for (int y = 0; y < lines; ++y) {
        tone.play(sync_hz, sync_seconds);
        for (int x = 0; x < columns; ++x)
            tone.play(level_hz(picture.at(x, y)), pixel_seconds);
    }
    return std::move(tone.samples());
}

} // namespace encoder
