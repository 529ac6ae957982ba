// The 8-second black-and-white signal as the encoder makes it. Header-only so that the
// tests and benchmarks make exactly the signal the encoder makes.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace encoder {

// A picture as 8-bit luminance, row by row.
struct Gray {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
    uint8_t at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

// Line timing: 15 lines a second, each line 256 pixel times. The line sync takes the
// first 27 of them (7.03 ms, 8.4 cycles of 1200 Hz: the decoder needs six cycles and
// settles at eight), the picture the other 229, one picture column each.
constexpr int lines = 120;
constexpr double line_seconds = 1.0 / 15.0;
constexpr double pixel_seconds = line_seconds / 256.0;
constexpr int sync_pixels = 27;
constexpr int columns = 256 - sync_pixels;
constexpr double sync_seconds = sync_pixels * pixel_seconds;

constexpr double sync_hz = 1200.0;
constexpr double black_hz = 1500.0;
constexpr double white_hz = 2300.0;

// The VIS leader: frequencies and durations in seconds.
constexpr double leader_hz = 1900.0, leader_seconds = 0.300, break_seconds = 0.010;
constexpr double vis_bit_seconds = 0.030, vis_one_hz = 1100.0, vis_zero_hz = 1300.0;
constexpr int vis_code = 0x02;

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
    explicit Tone(double rate) : rate_(rate) {}
    void play(double hz, double seconds) {
        end_ += seconds;
        const auto end_sample = size_t(std::llround(end_ * rate_));
        const double advance = 2 * std::numbers::pi * hz / rate_;
        while (samples_.size() < end_sample) {
            samples_.push_back(uint8_t(std::lround(127.5 + amplitude * std::sin(phase_))));
            phase_ = std::fmod(phase_ + advance, 2 * std::numbers::pi);
        }
    }
    std::vector<uint8_t>& samples() { return samples_; }

  private:
    double rate_;
    double end_ = 0;
    double phase_ = 0;
    std::vector<uint8_t> samples_;
};

inline void play_vis(Tone& tone) {
    tone.play(leader_hz, leader_seconds);
    tone.play(sync_hz, break_seconds);
    tone.play(leader_hz, leader_seconds);
    tone.play(sync_hz, vis_bit_seconds); // start bit
    int ones = 0;
    for (int bit = 0; bit < 7; ++bit) {
        const bool one = (vis_code >> bit) & 1;
        ones += one;
        tone.play(one ? vis_one_hz : vis_zero_hz, vis_bit_seconds);
    }
    tone.play(ones % 2 ? vis_one_hz : vis_zero_hz, vis_bit_seconds); // even parity
    tone.play(sync_hz, vis_bit_seconds);                             // stop bit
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
