// The robust demodulator over inputs of any length: it works on all the samples it is given
// at once, some 56 bytes of memory a sample, so a long input is taken a stretch at a time,
// each with enough of the input around it that its first and last lines have the context a
// whole input would give them (their syncs' neighbours, the noise and tone measured nearby).
#include <algorithm>
#include <limits>

#include "receiver/receiver.h"

namespace receiver {

RobustStream::RobustStream(double rate, const Settings& settings, Stretches stretches)
    : rate_(rate), settings_(settings),
      own_(std::max<size_t>(1, size_t(stretches.own_seconds * rate))),
      context_(size_t(stretches.context_seconds * rate)) {}

// A stretch is demodulated once the input is known to go on past its context after it:
// an input that ends before is demodulated whole, as it always was.
void RobustStream::add(std::span<const uint8_t> samples) {
    while (!samples.empty()) {
        const size_t stretch_end = own_from_ + own_ + context_;
        const size_t n = std::min(samples.size(), stretch_end + 1 - kept_end());
        kept_.insert(kept_.end(), samples.begin(), samples.begin() + long(n));
        samples = samples.subspan(n);
        if (kept_end() > stretch_end) demodulate(stretch_end, false);
    }
}

demod::Picture RobustStream::finish() {
    demodulate(kept_end(), true);
    return std::move(picture_);
}

// Demodulates the kept input up to `until` (an input position), painting the lines whose
// syncs end in the stretch's own part (the last one's reaches to the end), then lets go
// of what the next stretch's context does not reach.
void RobustStream::demodulate(size_t until, bool last) {
    constexpr double none = std::numeric_limits<double>::infinity();
    const bool input_start = own_from_ == 0;
    const size_t own_to = own_from_ + own_;
    const auto in_kept = [this](size_t at) { return double(at) - double(kept_from_); };
    demod::Stretch stretch{input_start ? -none : in_kept(own_from_),
                           last ? none : in_kept(own_to),
                           input_start,
                           picture_.lines,
                           std::move(picture_.window),
                           painted_to_ - double(kept_from_)};
    demod::Picture part = demod::demodulate(std::span(kept_).first(until - kept_from_), rate_,
                                            settings_, std::move(stretch));
    if (input_start || (!picture_.locked && part.locked)) {
        picture_.locked = part.locked;
        picture_.offset_hz = part.offset_hz;
        picture_.clock_ppm = part.clock_ppm;
        picture_.snr_db = part.snr_db;
    }
    if (input_start) picture_.header = part.header;
    picture_.window = std::move(part.window);
    picture_.lines = part.lines;
    painted_to_ = double(kept_from_) + part.painted_to;
    if (last) return;
    own_from_ = own_to;
    const size_t keep_from = own_to - std::min(own_to, context_);
    kept_.erase(kept_.begin(), kept_.begin() + long(keep_from - kept_from_));
    kept_from_ = keep_from;
}

std::optional<Window> decode_robust(const audio_input::Pull& pull, unsigned rate,
                                    const Settings& settings, bool& classic_used,
                                    std::string& error, demod::Picture* measured) {
    classic_used = false;
    if (!robust_takes_rate(rate, error)) return std::nullopt;
    RobustStream robust(rate, settings);
    auto classic = decode_classic(
        [&](uint8_t* out, size_t count) {
            const size_t n = pull(out, count);
            robust.add({out, n});
            return n;
        },
        rate, settings, error);
    demod::Picture picture = robust.finish();
    if (measured) *measured = picture;
    if (!picture.locked) {
        classic_used = classic.has_value();
        return classic;
    }
    auto window = robust_picture(picture.window);
    error = window ? "" : "nothing was decoded";
    return window;
}

} // namespace receiver
