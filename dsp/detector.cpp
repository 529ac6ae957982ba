#include "dsp/detector.h"

#include <algorithm>
#include <cmath>

#include "dsp/mode.h"

namespace detector {

namespace {

constexpr double period_tolerance = 0.04; // senders' and cards' clocks differ by a few percent
constexpr double jitter_seconds = 0.002;  // a sync's edge against the run's cadence
constexpr double shortest_sync_seconds = 0.0035;
constexpr double longest_sync_seconds = 0.014;
constexpr double sync_spread_seconds = 0.003; // one run's syncs against their mean
constexpr double weakest_sync = 0.25;         // of the run's mean power (-6 dB)...
constexpr double purest_noise = 0.75;         // ...unless its tone is purer than noise makes it
// Line periods without a sync that end a run: a run of a few syncs may be noise, a longer
// one bridges the gaps of a fade, and a picture's the longest fades.
constexpr int most_missing = 3;
constexpr int longer_run = 4;
constexpr int longest_run_gap = 12;
constexpr int longest_fade = 40;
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
      average2_(average1_.size()), turns_(at_least_one(decimated_rate_ * turn_average_seconds)),
      turn_sizes_(turns_.size()) {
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
    const std::complex<double> step = smooth * std::conj(previous_);
    const std::complex<double> turn = turns_.add(step);
    const double size = turn_sizes_.add(std::abs(step)).real();
    previous_ = smooth;
    take_frequency(centre_hz + std::arg(turn) * decimated_rate_ / dsp::two_pi, std::norm(smooth),
                   size > 0 ? std::abs(turn) / size : 0, events);
    check_end(events);
}

void Detector::take_frequency(double hz, double power, double purity, std::vector<Event>& events) {
    if (!low_ && hz <= threshold_hz_) {
        low_ = true;
        low_since_ = now();
        low_power_ = 0;
        low_purity_ = 0;
        low_blocks_ = 0;
    } else if (low_ && hz > threshold_hz_ + hysteresis_hz) {
        low_ = false;
        const double length = now() - low_since_;
        const double blocks = std::max(1, low_blocks_);
        if (length >= shortest_sync_seconds * rate_)
            take_pulse({now(), length, low_power_ / blocks, low_purity_ / blocks}, events);
    }
    low_power_ += power;
    low_purity_ += purity;
    ++low_blocks_;
}

int Detector::reach(int count) {
    return count == 1               ? 1
           : count < longer_run     ? most_missing
           : count < syncs_to_start ? longest_run_gap
                                    : longest_fade;
}

double Detector::period_of(const Pulse& p) const {
    return p.steps > 0 ? (p.end - p.first_end) / p.steps : line_;
}

// The pulse as the next sync of the longest run it continues, or as the first of a run
// of its own. A run's first pulse may be long (a header's last tone runs into the first
// sync); the others are sync-sized and alike, one to three line periods apart, except
// that the second follows the first directly (a run does not start on a stray pulse),
// and of the run's strength (noise after a picture's end is much weaker) or a tone as
// pure as a sync's (a sync in a fade). A run long enough for a picture bridges a fade.
Detector::Pulse Detector::chained(const Low& low) const {
    const double end = low.end, length = low.length;
    Pulse best{end, length, 1, 0, end, length, low.power, low.purity};
    if (length > longest_sync_seconds * rate_) return best;
    double best_error = 0;
    for (const Pulse& p : recent_) {
        const double since = end - p.end;
        const double period = period_of(p);
        const long steps = std::lround(since / period);
        const double error = std::abs(since - double(steps) * period);
        if (steps < 1 || steps > reach(p.count) || error > jitter_seconds * rate_) continue;
        const double run_period = (end - p.first_end) / double(p.steps + steps);
        if (std::abs(run_period - line_) > period_tolerance * line_) continue;
        if (p.count > 1 && (std::abs(length - p.sync_length) > sync_spread_seconds * rate_ ||
                            (low.power < p.power * weakest_sync && low.purity < purest_noise)))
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
                mean(p.power, low.power),
                low.purity};
        best_error = error;
    }
    return best;
}

void Detector::take_pulse(const Low& low, std::vector<Event>& events) {
    const Pulse p = chained(low);
    recent_.push_back(p);
    std::erase_if(recent_, [&](const Pulse& old) {
        return old.end < low.end - (longest_fade + period_tolerance) * line_;
    });
    if (receiving_ && p.first_end == last_.first_end) {
        follow(p);
    } else if (p.count >= syncs_to_start && p.first_end > std::max(last_end_, last_.end)) {
        // A new picture ends the one still waiting out a fade.
        if (receiving_) end_picture(last_.end - last_.sync_length + period_of(last_), events);
        if (!receiving_) start_picture(p, events);
    }
}

// Another sync of the picture being received; the 128th line is its last.
void Detector::follow(const Pulse& p) {
    last_ = p;
    const int lines = lines_before_ + p.steps + 1;
    picture_.lines = std::min(lines, most_lines);
    if (lines >= most_lines && pending_end_ == 0)
        pending_end_ = picture_.start + most_lines * period_of(p);
}

// Line periods before the run's first pulse that still hold syncs of its cadence: a
// picture that begins in a fade starts its run late.
int Detector::lines_before(const Pulse& p) const {
    const double period = period_of(p);
    int found = 0;
    for (int k = 1; k <= longest_fade && k - found <= most_missing; ++k) {
        const double expected = p.first_end - k * period;
        found = std::any_of(
                    recent_.begin(), recent_.end(),
                    [&](const Pulse& q) {
                        return std::abs(q.end - expected) <= jitter_seconds * rate_ &&
                               std::abs(q.length - p.sync_length) <= sync_spread_seconds * rate_ &&
                               (q.power >= p.power * weakest_sync || q.purity >= purest_noise);
                    })
                    ? k
                    : found;
    }
    return found;
}

void Detector::start_picture(const Pulse& p, std::vector<Event>& events) {
    receiving_ = true;
    lines_before_ = lines_before(p);
    picture_ = {std::max(0.0, p.first_end - lines_before_ * period_of(p) - p.sync_length), 0, 0};
    pending_end_ = 0;
    follow(p);
    events.push_back({Event::started, picture_});
}

void Detector::check_end(std::vector<Event>& events) {
    if (!receiving_) return;
    const double period = period_of(last_);
    const double full = picture_.start + most_lines * period;
    if (pending_end_ > 0 && now() >= pending_end_)
        end_picture(pending_end_, events);
    else if (now() > std::min(last_.end + longest_fade * period, full) + jitter_seconds * rate_)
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
