// Both decoders' picture windows for the same samples, and how far two windows agree.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "decode_fixtures.h"
#include "demod_signals.h"
#include "dsp/robust.h"
#include "receiver/receiver.h"

namespace demod_compare {

constexpr int first_line_row = 2; // window row of picture line 0 (screen row 103)

// The classic decoder's window as qv8-decode makes it; an unpainted one when nothing was
// decoded.
inline std::vector<uint8_t> classic_window(const std::vector<uint8_t>& samples,
                                           unsigned rate = demod_signals::rate) {
    std::string error;
    const auto window = receiver::decode_classic(samples, rate, {}, error);
    decode_fixtures::reset_decoder_state();
    return window ? window->entries : receiver::Window{}.entries;
}

inline std::vector<uint8_t> robust_window(const std::vector<uint8_t>& samples,
                                          unsigned rate = demod_signals::rate) {
    return demod::robust_window(samples, rate, {});
}

// The share of the reference's painted pixels in rows first..last that the other window
// shows within two levels, `down` rows lower.
inline double agreement(const std::vector<uint8_t>& reference, const std::vector<uint8_t>& other,
                        int first = 0, int last = demod::window_size - 1, int down = 0) {
    int painted = 0, close = 0;
    const long offset = long(down) * demod::window_size;
    for (size_t i = size_t(first) * demod::window_size; i < size_t(last + 1) * demod::window_size;
         ++i) {
        if (reference[i] == 0) continue;
        ++painted;
        const long j = long(i) + offset;
        const bool inside = j >= 0 && j < long(other.size());
        close += inside && other[size_t(j)] != 0 && std::abs(reference[i] - other[size_t(j)]) <= 2;
    }
    return painted ? double(close) / painted : 1.0;
}

// How many line positions (two rows each) the other window's picture sits below the
// reference's: the move that best aligns them (0 when neither move helps).
inline int shift(const std::vector<uint8_t>& reference, const std::vector<uint8_t>& other) {
    constexpr int widest = 16;
    int best = 0;
    double best_share = agreement(reference, other);
    for (int lines = -widest; lines <= widest; ++lines) {
        const double share = agreement(reference, other, 0, demod::window_size - 1, 2 * lines);
        if (share > best_share + 0.01) best = lines, best_share = share;
    }
    return best;
}

// Picture lines painted where the reference has them: the row is painted where the
// reference's is (90% of it), matches it best (least mean level difference) with no
// shift or one column of it, and then within a few levels on average. Noise leaves that
// alone; a line started late or split by a false sync (a streak) moves the best shift,
// a line in the wrong row differs on the scene's ladder, an unpainted one is not there.
inline int lines_in_place(const std::vector<uint8_t>& reference,
                          const std::vector<uint8_t>& other) {
    constexpr int widest_shift = 8;
    constexpr double misplaced_difference = 8; // levels: a rung of the ladder off by a row
    struct Match {
        double difference = 0;
        int both_painted = 0, reference_painted = 0;
    };
    const auto match = [&](size_t row, int shift) {
        Match m;
        for (int x = widest_shift; x < demod::window_size - widest_shift; ++x) {
            const uint8_t r = reference[row + size_t(x)], o = other[row + size_t(x + shift)];
            m.reference_painted += r != 0;
            if (r == 0 || o == 0) continue;
            m.difference += std::abs(r - o);
            ++m.both_painted;
        }
        m.difference = m.both_painted ? m.difference / m.both_painted : 64;
        return m;
    };
    int in_place = 0;
    for (int line = 0; line < encoder::lines; ++line) {
        const size_t row = size_t(first_line_row + 2 * line) * demod::window_size;
        int best = 0;
        for (int shift = -widest_shift; shift <= widest_shift; ++shift)
            if (match(row, shift).difference < match(row, best).difference) best = shift;
        const Match m = match(row, 0);
        in_place += std::abs(best) <= 1 && m.both_painted >= 0.9 * m.reference_painted &&
                    m.difference <= misplaced_difference;
    }
    return in_place;
}

} // namespace demod_compare
