// Finds 8-second black-and-white pictures in a stream of samples: line syncs (a tone at
// or below the sync threshold, 5 to 10 ms) repeating at 15 lines a second within a few
// percent. A sync counts by the purity of its tone, not its power alone, so a picture
// carries on through a deep fade, and a picture already found bridges many lost syncs.
// A sender tuned far high lifts its syncs over the threshold: a second threshold higher up
// finds them. It starts a picture only where the first does not follow the same syncs, and
// a picture's dark stripes under it start none: each line's sync lies lower still and comes
// first. Streaming: memory stays bounded however long the input runs.
#pragma once
#include <complex>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "dsp/carriers.h"
#include "dsp/oscillator.h"

namespace detector {

// Positions are in input samples from the start of the input.
struct Picture {
    double start = 0; // the first line sync's start
    double end = 0;   // the end of the last line (0 while receiving)
    int lines = 0;
};

struct Event {
    enum Kind { started, ended } kind;
    Picture picture;
};

// A picture starts with a run of this many line syncs and holds at most this many lines.
constexpr int syncs_to_start = 16;
constexpr int most_lines = 128;

// The sum of the last n complex values.
class MovingSum {
  public:
    explicit MovingSum(size_t n) : values_(n) {}
    std::complex<double> add(std::complex<double> v) {
        sum_ += v - values_[at_];
        values_[at_] = v;
        at_ = at_ + 1 == values_.size() ? 0 : at_ + 1;
        return sum_;
    }
    size_t size() const { return values_.size(); }

  private:
    std::vector<std::complex<double>> values_;
    size_t at_ = 0;
    std::complex<double> sum_{};
};

class Detector {
  public:
    // rate: samples per second; sync_hz: the decoder's sync threshold.
    explicit Detector(double rate, int sync_hz = 1350);

    // Takes 8-bit unsigned samples; appends what they complete to events, in order.
    void feed(const uint8_t* samples, size_t count, std::vector<Event>& events);
    // The input has ended: a picture in progress ends here.
    void finish(std::vector<Event>& events);

    bool receiving() const { return receiving_; }
    int lines() const { return picture_.lines; } // of the picture being received
    uint64_t position() const { return position_; }

  private:
    struct Pulse {
        double end;         // where the tone rose above the threshold
        double length;      // how long it stayed below
        int count;          // pulses in the run it ends
        int steps;          // line periods from the run's first pulse
        double first_end;   // the run's first pulse
        double sync_length; // the mean length of the run's pulses after the first
        double power;       // their mean power
        double purity;      // this pulse's
    };
    // A stretch of low tone: where it rose above the threshold, its length, power and
    // purity (1 for a steady tone, less the more noise turns its phase).
    struct Low {
        double end, length, power, purity;
    };

    void take_block(std::complex<float> sum, std::vector<Event>& events);
    void keep(std::complex<float> sum);
    double tone_share(double from, double to, double hz) const;
    double sync_start(double end, double length) const;
    double sync_evidence(double end, double length) const;
    double run_tone(const Pulse& run) const;
    // The pulses one threshold finds, and the low stretch it is in.
    struct Lane {
        explicit Lane(double hz) : threshold_hz(hz) {}
        double threshold_hz;
        bool low = false;
        double low_since = 0;
        double low_power = 0; // summed over the low stretch
        double low_purity = 0;
        int low_blocks = 0;
        std::deque<Pulse> recent;
    };

    void take_frequency(Lane& lane, double hz, double power, double purity,
                        std::vector<Event>& events);
    void take_pulse(Lane& lane, const Low& low, std::vector<Event>& events);
    Pulse chained(const Lane& lane, const Low& low) const;
    bool strong_enough(const Lane& lane, const Low& low, const Pulse& run) const;
    bool lower_lane_follows(const Lane& lane, const Pulse& run) const;
    size_t index_of(const Lane& lane) const { return size_t(&lane - lanes_.data()); }
    double period_of(const Pulse& p) const;
    void follow(const Pulse& p);
    int lines_beside(const Pulse& run, double from, int direction, int most) const;
    double end_after_last_sync();
    static int reach(int count); // line periods a run of count pulses may go without one
    void check_end(std::vector<Event>& events);
    void end_picture(double end, std::vector<Event>& events);
    void start_picture(size_t lane, const Pulse& p, std::vector<Event>& events);
    double now() const { return double(position_) - delay_; }

    double rate_;
    double line_;  // nominal line period, samples
    double delay_; // samples from an edge in the input to its edge in the frequency
    int decimation_;
    double decimated_rate_;

    // The samples mixed down around the picture band and summed in blocks, two moving
    // averages, then the average turn from one block to the next: its angle is the
    // frequency.
    dsp::Phasor<float> mixer_;
    std::complex<float> block_{0, 0};
    int in_block_ = 0;
    // A steady carrier beside the syncs would blind the frequency: taken out first.
    demod::CarrierRemover carriers_;
    MovingSum average1_, average2_, turns_, turn_sizes_;
    std::complex<double> previous_{};
    // The mixed blocks of the last lines, for a second look where a fade hid the syncs
    // from the frequency: the sync tone's share of the power still shows them there.
    std::vector<std::complex<float>> kept_;
    uint64_t blocks_ = 0;

    std::vector<Lane> lanes_; // the tuned threshold first, then higher ones
    uint64_t position_ = 0;

    bool receiving_ = false;
    size_t picture_lane_ = 0; // the lane whose run the picture follows
    Picture picture_;
    Pulse last_{};         // the picture's latest sync
    int lines_before_ = 0; // the picture's lines before its run's first pulse
    double tone_hz_ = 0;   // the picture's sync tone as its syncs sound it
    double last_end_ = -1; // where the latest picture ended
    double pending_end_ = 0;
};

} // namespace detector
