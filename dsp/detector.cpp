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
// ...and, above the tuned threshold, no fainter than this (-20 dB)
constexpr double faintest_sync = 0.01;
// Line periods without a sync that end a run: a run of a few syncs may be noise, a longer
// one bridges the gaps of a fade, and a picture's the longest fades.
constexpr int most_missing = 3;
constexpr int longer_run = 4;
constexpr int longest_run_gap = 12;
constexpr int longest_fade = 40;
constexpr double hysteresis_hz = 60;
// The second threshold lies this far up: a sender tuned as far high sounds its syncs as
// far under it, and its black as far over it, as a tuned sender's under and over the first.
constexpr double high_lane_hz = 175;
// A sync's tone is told from its neighbours by the share of the power it holds over the
// sync: the neighbours lie this far below and above it (a header's bits sound 100 Hz off).
constexpr double neighbour_hz = 150;
constexpr double tone_reach_hz = 250;   // the sync tone is looked for this far either way...
constexpr double tone_step_hz = 10;     // ...in these steps
constexpr double noise_evidence = 0.08; // about what noise and other modes' syncs give
constexpr double least_evidence = 0.15; // before a picture reaches past its run: not one stray
// A pulse's measured stretch starts this late in its sync; the picture after it sounds from
// this long past the stretch's end.
constexpr double sync_lead_seconds = 0.001;
constexpr double picture_after_seconds = 0.0015;

constexpr double centre_hz = dsp::bw8.centre_hz(); // mixed down to 0 Hz
constexpr double block_rate = 6000;                // mixed samples per second, about
constexpr double average_seconds = 0.0005;         // each of the two moving averages
constexpr double turn_average_seconds = 0.002;

size_t at_least_one(double n) {
    return size_t(std::max(1L, std::lround(n)));
}

} // namespace

Detector::Detector(double rate, int sync_hz)
    : rate_(rate), line_(rate / dsp::bw8.lines_per_second),
      decimation_(int(at_least_one(rate / block_rate))), decimated_rate_(rate / decimation_),
      mixer_(-centre_hz, rate), carriers_(decimated_rate_, centre_hz, dsp::bw8.sync_hz),
      average1_(at_least_one(decimated_rate_ * average_seconds)), average2_(average1_.size()),
      turns_(at_least_one(decimated_rate_ * turn_average_seconds)), turn_sizes_(turns_.size()),
      kept_(at_least_one(most_lines * line_ / decimation_)), lanes_{Lane(sync_hz),
                                                                    Lane(sync_hz + high_lane_hz)} {
    // The frequency lags the input by half of each stage, in blocks, and half a block.
    const double blocks = double(average1_.size() - 1) + 0.5 + double(turns_.size() - 1) / 2;
    delay_ = blocks * decimation_ + (decimation_ - 1) / 2.0;
}

void Detector::feed(const uint8_t* samples, size_t count, std::vector<Event>& events) {
    for (size_t i = 0; i < count; ++i) {
        block_ += mixer_.mix(float(int(samples[i]) - 128));
        ++position_;
        if (++in_block_ == decimation_) {
            take_block(carriers_.take(block_), events);
            block_ = {};
            in_block_ = 0;
            mixer_.keep_level();
        }
    }
}

void Detector::take_block(std::complex<float> sum, std::vector<Event>& events) {
    keep(sum);
    const std::complex<double> smooth = average2_.add(average1_.add(sum));
    const std::complex<double> step = smooth * std::conj(previous_);
    const std::complex<double> turn = turns_.add(step);
    const double size = turn_sizes_.add(std::abs(step)).real();
    previous_ = smooth;
    const double hz = centre_hz + std::arg(turn) * decimated_rate_ / dsp::two_pi;
    for (Lane& lane : lanes_)
        take_frequency(lane, hz, std::norm(smooth), size > 0 ? std::abs(turn) / size : 0, events);
    check_end(events);
}

void Detector::keep(std::complex<float> sum) {
    kept_[blocks_ % kept_.size()] = sum;
    ++blocks_;
}

// The share of the band's power that a tone at `hz` holds from `from` to `to` (input
// samples): 1 for the tone alone, near 0 for noise or other tones; 0 where nothing is kept.
double Detector::tone_share(double from, double to, double hz) const {
    const double centre = (decimation_ - 1) / 2.0; // of a block, from its first sample
    const double first = std::ceil((from - centre) / decimation_);
    const double last = std::floor((to - centre) / decimation_);
    if (first < 0 || first < double(blocks_) - double(kept_.size()) || last >= double(blocks_) ||
        last <= first)
        return 0;
    dsp::Phasor<double> down(centre_hz - hz, decimated_rate_);
    std::complex<double> tone{};
    double power = 0;
    for (auto b = uint64_t(first); b <= uint64_t(last); ++b) {
        const std::complex<double> z = kept_[b % kept_.size()];
        tone += down.mix(z);
        power += std::norm(z);
    }
    return power > 0 ? std::norm(tone) / (power * (last - first + 1)) : 0;
}

// Where a sync that the frequency shows from `end` - `length` to `end` sounds from.
double Detector::sync_start(double end, double length) const {
    return end - length - sync_lead_seconds * rate_;
}

// How plainly a sync that ends at `end` sounds the sync tone: its share of the power there
// against the same share a little below and above it (a header's bits) and just after the
// sync (a steady tone); near 0 or below for noise, picture or a header.
double Detector::sync_evidence(double end, double length) const {
    const double start = sync_start(end, length);
    const double picture = end + picture_after_seconds * rate_;
    const double in = tone_share(start, end, tone_hz_);
    const double below = tone_share(start, end, tone_hz_ - neighbour_hz);
    const double above = tone_share(start, end, tone_hz_ + neighbour_hz);
    const double after = tone_share(picture, picture + length, tone_hz_);
    return in - std::max({below, above, after});
}

// The run's sync tone as its syncs sound it (a mistuned sender's lies off the mode's): where
// the tone's share of the power over them peaks.
double Detector::run_tone(const Pulse& run) const {
    const double period = period_of(run);
    const double sync_hz = dsp::bw8.sync_hz;
    double tone = sync_hz, most = 0;
    for (double hz = sync_hz - tone_reach_hz; hz <= sync_hz + tone_reach_hz; hz += tone_step_hz) {
        double share = 0;
        for (int k = 0; k <= run.steps; ++k) {
            const double end = run.first_end + k * period;
            share += tone_share(sync_start(end, run.sync_length), end, hz);
        }
        if (share > most) tone = hz, most = share;
    }
    return tone;
}

void Detector::take_frequency(Lane& lane, double hz, double power, double purity,
                              std::vector<Event>& events) {
    if (!lane.low && hz <= lane.threshold_hz) {
        lane.low = true;
        lane.low_since = now();
        lane.low_power = 0;
        lane.low_purity = 0;
        lane.low_blocks = 0;
    } else if (lane.low && hz > lane.threshold_hz + hysteresis_hz) {
        lane.low = false;
        const double length = now() - lane.low_since;
        const double blocks = std::max(1, lane.low_blocks);
        if (length >= shortest_sync_seconds * rate_)
            take_pulse(lane, {now(), length, lane.low_power / blocks, lane.low_purity / blocks},
                       events);
    }
    lane.low_power += power;
    lane.low_purity += purity;
    ++lane.low_blocks;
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
// pure as a sync's (a sync in a fade; above the tuned threshold, where the weak noise
// after a picture sounds as pure and as low far more often, one within 20 dB of the run's
// strength). A run long enough for a picture bridges a fade.
Detector::Pulse Detector::chained(const Lane& lane, const Low& low) const {
    const double end = low.end, length = low.length;
    Pulse best{end, length, 1, 0, end, length, low.power, low.purity};
    if (length > longest_sync_seconds * rate_) return best;
    double best_error = 0;
    for (const Pulse& p : lane.recent) {
        const double since = end - p.end;
        const double period = period_of(p);
        const long steps = std::lround(since / period);
        const double error = std::abs(since - double(steps) * period);
        // A single pulse gives no period yet: the second may be as far off as clocks are.
        const double allowed =
            jitter_seconds * rate_ + (p.steps == 0 ? period_tolerance * since : 0);
        if (steps < 1 || steps > reach(p.count) || error > allowed) continue;
        const double run_period = (end - p.first_end) / double(p.steps + steps);
        if (std::abs(run_period - line_) > period_tolerance * line_) continue;
        if (p.count > 1 && (std::abs(length - p.sync_length) > sync_spread_seconds * rate_ ||
                            !strong_enough(lane, low, p)))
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

// Whether the pulse is of the run's strength, or of a tone as pure as a sync's and, above
// the tuned threshold, within 20 dB of it.
bool Detector::strong_enough(const Lane& lane, const Low& low, const Pulse& run) const {
    if (low.power >= run.power * weakest_sync) return true;
    const bool faint = index_of(lane) > 0 && low.power < run.power * faintest_sync;
    return low.purity >= purest_noise && !faint;
}

void Detector::take_pulse(Lane& lane, const Low& low, std::vector<Event>& events) {
    const Pulse p = chained(lane, low);
    lane.recent.push_back(p);
    std::erase_if(lane.recent, [&](const Pulse& old) {
        return old.end < low.end - (longest_fade + period_tolerance) * line_;
    });
    const size_t index = index_of(lane);
    if (receiving_ && index == picture_lane_ && p.first_end == last_.first_end) {
        follow(p);
    } else if (p.count >= syncs_to_start && p.first_end > std::max(last_end_, last_.end) &&
               !lower_lane_follows(lane, p)) {
        // A new picture ends the one still waiting out a fade.
        if (receiving_) end_picture(last_.end - last_.sync_length + period_of(last_), events);
        if (!receiving_) start_picture(index, p, events);
    }
}

// Whether a lower threshold follows the run's syncs as well: the picture starts there, as
// it would without the higher threshold (whose noise pulses after a picture's end chain
// on as easily as the lower one's).
bool Detector::lower_lane_follows(const Lane& lane, const Pulse& run) const {
    const double period = period_of(run);
    for (const Lane* lower = lanes_.data(); lower != &lane; ++lower)
        for (const Pulse& q : lower->recent)
            if (q.count >= longer_run && run.end - q.end <= most_missing * period &&
                std::abs(std::remainder(run.end - q.end, period)) <= jitter_seconds * rate_)
                return true;
    return false;
}

// Another sync of the picture being received; the 128th line is its last.
void Detector::follow(const Pulse& p) {
    last_ = p;
    const int lines = lines_before_ + p.steps + 1;
    picture_.lines = std::min(lines, most_lines);
    if (lines >= most_lines && pending_end_ == 0)
        pending_end_ = picture_.start + most_lines * period_of(p);
}

// Line periods before (`direction` -1) or after (+1) the run's sync that ends at `from`,
// at most `most`, that still hold syncs of its cadence where a fade hid them from the
// frequency. Each line adds its evidence less what noise gives; the picture reaches to
// where the sum peaks, once it is clearly more than noise.
int Detector::lines_beside(const Pulse& run, double from, int direction, int most) const {
    const double period = period_of(run);
    double sum = 0, best = least_evidence;
    int found = 0;
    for (int k = 1; k <= most; ++k) {
        const double expected = from + direction * k * period;
        if (expected - run.sync_length < last_end_) break; // the picture before it
        sum += sync_evidence(expected, run.sync_length) - noise_evidence;
        if (sum > best) best = sum, found = k;
    }
    return found;
}

// Where the picture ends once its syncs stopped: past its last sync found, the lines a fade
// hid (added to its lines), and one line period.
double Detector::end_after_last_sync() {
    const int more =
        lines_beside(last_, last_.end, +1, std::min(longest_fade, most_lines - picture_.lines));
    picture_.lines += more;
    return last_.end + (more + 1) * period_of(last_) - last_.sync_length;
}

void Detector::start_picture(size_t lane, const Pulse& p, std::vector<Event>& events) {
    receiving_ = true;
    picture_lane_ = lane;
    tone_hz_ = run_tone(p);
    // A picture that begins in a fade starts its run late.
    lines_before_ = lines_beside(p, p.first_end, -1, longest_fade);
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
        end_picture(end_after_last_sync(), events);
}

// Ends the picture at `end`; a run that already followed it may start the next at once.
void Detector::end_picture(double end, std::vector<Event>& events) {
    receiving_ = false;
    picture_.end = end;
    last_end_ = end;
    pending_end_ = 0;
    events.push_back({Event::ended, picture_});
    const Pulse* next = nullptr;
    size_t next_lane = 0;
    for (size_t i = 0; i < lanes_.size(); ++i) {
        Lane& lane = lanes_[i];
        std::erase_if(lane.recent, [end](const Pulse& p) { return p.end <= end; });
        for (const Pulse& p : lane.recent)
            if (p.count >= syncs_to_start && p.first_end > end &&
                (!next || p.count > next->count) && !lower_lane_follows(lane, p))
                next = &p, next_lane = i;
    }
    if (next) start_picture(next_lane, *next, events);
}

void Detector::finish(std::vector<Event>& events) {
    if (!receiving_) return;
    const double line_end = pending_end_ > 0 ? pending_end_ : end_after_last_sync();
    end_picture(std::min(line_end, double(position_)), events);
}

} // namespace detector
