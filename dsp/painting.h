// Painting the robust demodulator's picture: each line's pixels read from the baseband,
// with the sharpness the noise allows, where and as the classic decoder paints them.
#pragma once
#include <complex>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "dsp/classic_reading.h"
#include "dsp/tone_peak.h"

namespace demod {

// The picture's sharpness for the noise found in the syncs: clean signals as sharp as the
// classic decoder paints them, weak ones smoothed (a narrower band and a longer average per
// pixel) so that noise does not hide the picture. A long average would smear hard edges,
// so on weak signals each pixel's average stops short of the nearest ones.
struct Sharpness {
    double noise_hz; // up to this noise in the syncs
    double cutoff_hz;
    double aperture_pixels;
    bool steps = false;      // hard edges as steps, as the classic decoder paints them
    double edge_hz = 0;      // a jump this large along the line bounds the averages
    int lines_each_side = 0; // lines above and below that share a pixel where they agree
    bool peak = false;       // pixels read as their span's strongest tone (tone_peak.h)
};

const Sharpness& sharpness_for(double noise_hz);

// The most lines_each_side of any sharpness.
constexpr int most_lines_each_side = 6;

// How the picture is read: its baseband's pulse pairs (and the baseband, where the
// sharpness reads peaks), the decoder's settings, the sharpness for the noise and how the
// classic decoder would read the tones.
struct Reading {
    const dsp::PulsePair& turn;
    std::span<const std::complex<float>> band; // turn's baseband; empty unless sharpness.peak
    Settings settings;
    const Sharpness& sharpness;
    ClassicReading classic;
};

// A line's tones, one per column (free of clock error; none: past the line's end or unread).
using LineTones = std::vector<std::optional<double>>;

// A line read by its spans' strongest tones: each column's spectrum, so that lines that
// agree can add theirs up.
struct LineSpectra {
    dsp::Comb comb;
    double clock = 1;          // the clock error the line's tones are free of
    std::vector<float> powers; // comb.size a column
    std::vector<bool> read;    // whether a column's spectrum was read

    // Column c's spectrum; empty where there is none.
    std::span<const float> column(size_t c) const {
        return c < read.size() && read[c] ? std::span(&powers[c * comb.size], comb.size)
                                          : std::span<const float>{};
    }
};

// The tones of line `k` of `grid`, and where its sharpness reads peaks, their spectra.
LineTones read_line(const Reading& reading, const Grid& grid, const SyncEdges& edges, int k,
                    LineSpectra& spectra);

// Paints a line's tones at line position `position` of `window`, two rows as the classic
// decoder does.
void paint_tones(std::vector<uint8_t>& window, const Reading& reading, const LineTones& tones,
                 int position);

} // namespace demod
