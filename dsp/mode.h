// The 8-second black-and-white mode in one table: its line timing, tones, header and the
// picture window the receiver paints it into. The encoder, the detector and the robust
// demodulator all take their numbers from here.
//
// Constant style in dsp/: `constexpr` values in snake_case; a number with a unit ends in
// the unit (_hz, _seconds, _pixels, _lines, _cycles; a sample rate, samples per second, in
// _rate); shares, codes and counts of what the name says have none. Table fields follow
// the same rule.
#pragma once

namespace dsp {

struct Mode {
    // The line: a sync tone, then the picture's columns, one pixel time each.
    double lines_per_second; // the line rate
    int line_pixels;         // pixel times a line lasts, sync included
    int sync_pixels;         // pixel times the line sync takes
    int lines;               // picture lines sent

    // Tones; the picture's levels lie in steps of equal Hz from black to white.
    double sync_hz;
    double black_hz;
    double white_hz;

    // The VIS header: leader, break, leader, a start bit, seven code bits (least
    // significant first) and even parity, a stop bit. Start, stop and break sound sync_hz.
    double leader_hz;
    double leader_seconds;
    double break_seconds;
    double bit_seconds;
    double one_hz;
    double zero_hz;
    int vis_code;

    // The receiver's picture window: window_size x window_size pixels at screen
    // (window_left, window_top). Each line fills two rows of one of line_positions
    // positions (the window's last row lies below them).
    int window_size;
    int window_left;
    int window_top;
    int line_positions;

    constexpr double line_seconds() const { return 1.0 / lines_per_second; }
    constexpr double pixel_seconds() const { return line_seconds() / line_pixels; }
    constexpr double sync_seconds() const { return sync_pixels * pixel_seconds(); }
    constexpr int columns() const { return line_pixels - sync_pixels; } // one a pixel time
    // The middle of the band from the sync tone to white, where the demodulators mix down to.
    constexpr double centre_hz() const { return (sync_hz + white_hz) / 2; }
};

// 15 lines a second of 256 pixel times; the sync takes 27 of them (7.03 ms, 8.4 cycles of
// 1200 Hz: the receiver needs six cycles and settles at eight), the picture the other 229.
inline constexpr Mode bw8{
    .lines_per_second = 15.0,
    .line_pixels = 256,
    .sync_pixels = 27,
    .lines = 120,
    .sync_hz = 1200.0,
    .black_hz = 1500.0,
    .white_hz = 2300.0,
    .leader_hz = 1900.0,
    .leader_seconds = 0.300,
    .break_seconds = 0.010,
    .bit_seconds = 0.030,
    .one_hz = 1100.0,
    .zero_hz = 1300.0,
    .vis_code = 0x02,
    .window_size = 257,
    .window_left = 343,
    .window_top = 101,
    .line_positions = 128,
};

} // namespace dsp
