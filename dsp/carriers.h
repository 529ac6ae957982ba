// Steady carriers in the picture band (a station's idle carrier, a heterodyne) found and
// taken out before the robust demodulator reads the tones.
#pragma once
#include <complex>
#include <cstdint>
#include <deque>
#include <span>
#include <vector>

namespace demod {

// The frequencies of the steady tones between 1000 and 2600 Hz, strongest first: carriers,
// or a picture's flat area as long as the picture (which the syncs interrupt).
// 8-bit unsigned samples at `rate` Hz.
std::vector<double> steady_tones(std::span<const uint8_t> samples, double rate);

// The samples with the carriers at `hz` removed by a tone tracker (a notch a few hertz
// wide that follows each carrier's level and phase).
std::vector<uint8_t> without_carriers(std::span<const uint8_t> samples, double rate,
                                      const std::vector<double>& hz);

// Steady carriers taken out of a band as it streams in: the band mixed down to 0 Hz from
// `centre_hz`, complex, at `rate` (a few thousand a second). A carrier is a line in the
// spectrum of each of the last few segments (about a second), as steady_tones finds them,
// that sounds through the syncs (at `sync_hz`) of the latest (a picture's flat area stops
// at every sync); each is followed by a tracker a few hertz wide (its level and phase,
// whose drift keeps its frequency) and subtracted. A tone near the syncs' is left as it is.
class CarrierRemover {
  public:
    CarrierRemover(double rate, double centre_hz, double sync_hz);
    std::complex<float> take(std::complex<float> z);

  private:
    struct Carrier {
        double hz;
        std::complex<double> turn, phasor = 1, level = 0, level_before = 0;
    };
    void take_segment();
    void find_carriers();
    bool sounds_through_syncs(double hz) const;
    void follow(Carrier& carrier, double hz) const;

    double rate_, centre_hz_, sync_hz_;
    double follow_; // each value's part of a carrier's level
    std::vector<std::complex<double>> segment_;
    std::deque<std::vector<double>> spectra_;
    std::vector<Carrier> carriers_;
};

} // namespace demod
