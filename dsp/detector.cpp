#include "dsp/detector.h"

#include <algorithm>
#include <cmath>

#include "dsp/mode.h"

namespace detector {

namespace {

constexpr double period_tolerance = 0.03; // senders' clocks differ by a few percent
constexpr double jitter_seconds = 0.002;  // a sync's edge against the run's cadence
constexpr double shortest_sync_seconds = 0.0035;
constexpr double longest_sync_seconds = 0.014;
constexpr double sync_spread_seconds = 0.003; // one run's syncs against their mean
constexpr double weakest_sync = 0.25;         // of the run's mean power (-6 dB)
constexpr int most_missing = 3;               // line periods without a sync that end a picture
constexpr double hysteresis_hz = 60;

constexpr double centre_hz = dsp::bw8.centre_hz(); // mixed down to 0 Hz
constexpr double block_rate = 6000;                // mixed samples per second, about
constexpr double average_seconds = 0.0005;         // each of the two moving averages
constexpr double turn_average_seconds = 0.002;

size_t at_least_one(double n) {
    return size_t(std::max(1L, std::lround(n)));
}

} // namespace

Detector::Detector(double rate, int sync_hz)
    : rate_(rate), line_(rate / dsp::bw8.lines_per_second), threshold_hz_(sync_hz),
      decimation_(int(at_least_one(rate / block_rate))), decimated_rate_(rate / decimation_),
      mixer_(-centre_hz, rate), average1_(at_least_one(decimated_rate_ * average_seconds)),
      average2_(average1_.size()), turns_(at_least_one(decimated_rate_ * turn_average_seconds)) {
    // The frequency lags the input by half of each stage, in blocks, and half a block.
    const double blocks = double(average1_.size() - 1) + 0.5 + double(turns_.size() - 1) / 2;
    delay_ = blocks * decimation_ + (decimation_ - 1) / 2.0;
}

void Detector::feed(const uint8_t* samples, size_t count, std::vector<Event>& events) {
    for (size_t i = 0; i < count; ++i) {
        block_ += mixer_.mix(float(int(samples[i]) - 128));
        ++position_;
        if (++in_block_ == decimation_) {
            take_block(block_, events);
            block_ = {};
            in_block_ = 0;
            mixer_.keep_level();
        }
    }
}

void Detector::take_block(std::complex<float> sum, std::vector<Event>& events) {
    const std::complex<double> smooth = average2_.add(average1_.add(sum));
    const std::complex<double> turn = turns_.add(smooth * std::conj(previous_));
    previous_ = smooth;
    take_frequency(centre_hz + std::arg(turn) * decimated_rate_ / dsp::two_pi, std::norm(smooth),
                   events);
    check_end(events);
}

void Detector::take_frequency(double hz, double power, std::vector<Event>& events) {
    if (!low_ && hz <= threshold_hz_) {
        low_ = true;
        low_since_ = now();
        low_power_ = 0;
        low_blocks_ = 0;
    } else if (low_ && hz > threshold_hz_ + hysteresis_hz) {
        low_ = false;
        const double length = now() - low_since_;
        if (length >= shortest_sync_seconds * rate_)
            take_pulse({now(), length, low_power_ / std::max(1, low_blocks_)}, events);
    }
    low_power_ += power;
    ++low_blocks_;
}

double Detector::period_of(const Pulse& p) const {
    return p.steps > 0 ? (p.end - p.first_end) / p.steps : line_;
}

// The pulse as the next sync of the longest run it continues, or as the first of a run
// of its own. A run's first pulse may be long (a header's last tone runs into the first
// sync); the others are sync-sized and alike, one to three line periods apart, except
// that the second follows the first directly (a run does not start on a stray pulse),
// and of the run's strength (noise after a picture's end is much weaker).
Detector::Pulse Detector::chained(const Low& low) const {
    const double end = low.end, length = low.length;
    Pulse best{end, length, 1, 0, end, length, low.power};
    if (length > longest_sync_seconds * rate_) return best;
    double best_error = 0;
    for (const Pulse& p : recent_) {
        const double since = end - p.end;
        const double period = period_of(p);
        const long steps = std::lround(since / period);
        const double error = std::abs(since - double(steps) * period);
        if (steps < 1 || steps > (p.count == 1 ? 1 : most_missing) ||
            error > jitter_seconds * rate_)
            continue;
        const double run_period = (end - p.first_end) / double(p.steps + steps);
        if (std::abs(run_period - line_) > period_tolerance * line_) continue;
        if (p.count > 1 && (std::abs(length - p.sync_length) > sync_spread_seconds * rate_ ||
                            low.power < p.power * weakest_sync))
            continue;
        if (p.count + 1 < best.count || (p.count + 1 == best.count && error >= best_error))
            continue;
        const auto mean = [&](double of_run, double v) {
            return p.count == 1 ? v : (of_run * (p.count - 1) + v) / p.count;
        };
        best = {end,
                length,
                p.count + 1,
                p.steps + int(steps),
                p.first_end,
                mean(p.sync_length, length),
                mean(p.power, low.power)};
        best_error = error;
    }
    return best;
}

void Detector::take_pulse(const Low& low, std::vector<Event>& events) {
    const Pulse p = chained(low);
    recent_.push_back(p);
    while (recent_.front().end < low.end - (most_missing + period_tolerance) * line_)
        recent_.pop_front();
    if (receiving_) {
        if (p.first_end == last_.first_end) follow(p);
    } else if (p.count >= syncs_to_start && p.first_end > last_end_) {
        start_picture(p, events);
    }
}

// Another sync of the picture being received; the 128th line is its last.
void Detector::follow(const Pulse& p) {
    last_ = p;
    picture_.lines = std::min(p.steps + 1, most_lines);
    if (p.steps + 1 >= most_lines && pending_end_ == 0)
        pending_end_ = picture_.start + most_lines * period_of(p);
}

void Detector::start_picture(const Pulse& p, std::vector<Event>& events) {
    receiving_ = true;
    picture_ = {std::max(0.0, p.first_end - p.sync_length), 0, 0};
    pending_end_ = 0;
    follow(p);
    events.push_back({Event::started, picture_});
}

void Detector::check_end(std::vector<Event>& events) {
    if (!receiving_) return;
    const double period = period_of(last_);
    if (pending_end_ > 0 && now() >= pending_end_)
        end_picture(pending_end_, events);
    else if (now() > last_.end + most_missing * period + jitter_seconds * rate_)
        end_picture(last_.end - last_.sync_length + period, events);
}

// Ends the picture at `end`; a run that already followed it may start the next at once.
void Detector::end_picture(double end, std::vector<Event>& events) {
    receiving_ = false;
    picture_.end = end;
    last_end_ = end;
    pending_end_ = 0;
    events.push_back({Event::ended, picture_});
    std::erase_if(recent_, [end](const Pulse& p) { return p.end <= end; });
    const Pulse* next = nullptr;
    for (const Pulse& p : recent_)
        if (p.count >= syncs_to_start && p.first_end > end && (!next || p.count > next->count))
            next = &p;
    if (next) start_picture(*next, events);
}

void Detector::finish(std::vector<Event>& events) {
    if (!receiving_) return;
    const double line_end =
        pending_end_ > 0 ? pending_end_ : last_.end - last_.sync_length + period_of(last_);
    end_picture(std::min(line_end, double(position_)), events);
}

} // namespace detector
