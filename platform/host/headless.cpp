/*
 * A headless host that needs no window or sound card. Display calls succeed and draw nothing, and
 * pump hands over keys queued by push_key. The audio devices are simulated in an Audio struct
 * guarded by audio_mutex: capture hands out a test-supplied buffer, and playback drains at rate
 * samples a second by the wall clock. Pause stops that clock, and each time playback starts from
 * empty is recorded. The free functions all act on the single instance().
 */
#include "platform/host/headless.h"

#include <algorithm>

namespace host::headless {

bool Host::set_display(int, int) {
    return true;
}

void Host::present(const Frame&) {}

// Hands over every key queued since the last pump, in order, and empties the queue.
Events Host::pump() {
    Events events;
    events.keys.assign(typed.begin(), typed.end());
    typed.clear();
    return events;
}

bool Host::capture_available() {
    std::lock_guard lock(audio_mutex);
    return audio.has_capture;
}

bool Host::playback_available() {
    std::lock_guard lock(audio_mutex);
    return audio.has_playback;
}

bool Host::capture_open(int, std::string& error) {
    std::lock_guard lock(audio_mutex);
    if (!audio.has_capture) error = "no capture device";
    audio.capture_open = audio.has_capture;
    return audio.has_capture;
}

// Takes only what remains unread and returns at once; an exhausted or closed capture gives 0.
size_t Host::capture_read(uint8_t* out, size_t max) {
    std::lock_guard lock(audio_mutex);
    if (!audio.capture_open) return 0;
    size_t n = std::min(max, audio.capture.size() - audio.capture_at);
    std::copy_n(audio.capture.begin() + long(audio.capture_at), n, out);
    audio.capture_at += n;
    return n;
}

bool Host::capture_ended() {
    std::lock_guard lock(audio_mutex);
    return audio.capture_ends && audio.capture_at == audio.capture.size();
}

void Host::capture_close() {
    std::lock_guard lock(audio_mutex);
    audio.capture_open = false;
}

bool Host::playback_open(int rate, std::string& error) {
    std::lock_guard lock(audio_mutex);
    if (!audio.has_playback) {
        error = "no playback device";
        return false;
    }
    audio.rate = rate;
    audio.rates.push_back(rate);
    audio.written_since = 0;
    audio.playback_since = Clock::now();
    return true;
}

// Caller holds audio_mutex. While paused, time stops at paused_at, so nothing drains; e.g. rate
// 11025, 1 s elapsed and 22050 written leaves 11025 pending.
size_t Host::pending() const {
    if (audio.rate == 0) return 0;
    const Clock::time_point now = audio.paused_at.value_or(Clock::now());
    double seconds = std::chrono::duration<double>(now - audio.playback_since).count();
    auto consumed = size_t(seconds * audio.rate);
    return audio.written_since > consumed ? audio.written_since - consumed : 0;
}

void Host::playback_write(const uint8_t* samples, size_t count) {
    std::lock_guard lock(audio_mutex);
    if (audio.rate == 0) return;
    // When paused, the start is set to paused_at so elapsed time stays zero until resume. A start
    // is recorded with its sample count only when not paused; resume records it otherwise.
    if (pending() == 0) { // the device ran dry: playing starts again now, or when it goes on
        audio.playback_since = audio.paused_at.value_or(Clock::now());
        audio.written_since = 0;
        if (!audio.paused_at) audio.starts.push_back(count);
    }
    audio.played.insert(audio.played.end(), samples, samples + count);
    audio.written_since += count;
}

size_t Host::playback_pending() {
    std::lock_guard lock(audio_mutex);
    return pending();
}

// Paused, the device plays nothing: the time paused does not count as playing.
void Host::playback_pause(bool paused) {
    std::lock_guard lock(audio_mutex);
    // Requests while closed, and repeats of the current state, do nothing.
    if (audio.rate == 0 || paused == audio.paused_at.has_value()) return;
    if (paused) {
        audio.paused_at = Clock::now();
    } else {
        // Moves the start later by the paused length so the pause does not count as playing; e.g.
        // a 2 s pause shifts playback_since by 2 s.
        audio.playback_since += Clock::now() - *audio.paused_at;
        audio.paused_at.reset();
        // Samples written while paused begin playing now, so this counts as a start of that many
        // samples.
        if (const size_t queued = pending()) audio.starts.push_back(queued);
    }
}

std::chrono::milliseconds Host::playback_latency() {
    std::lock_guard lock(audio_mutex);
    // Reports the latency set by set_playback_latency only while playback is open, and zero
    // otherwise.
    return audio.rate == 0 ? std::chrono::milliseconds{} : audio.latency;
}

void Host::playback_close() {
    std::lock_guard lock(audio_mutex);
    audio.rate = 0;
    // Clearing the pause as well means the next open starts unpaused.
    audio.paused_at.reset();
}

void Host::reset() {
    // The key queue is cleared outside the lock; audio_mutex guards only the audio state.
    typed.clear();
    std::lock_guard lock(audio_mutex);
    audio = Audio{};
}

// One Host for the process, created on first use and shared by all the free functions.
Host& instance() {
    static Host the_host;
    return the_host;
}

void push_key(PcKey key) {
    instance().typed.push_back(key);
}

void push_keys(const std::string& script) {
    add_script(script, "key script");
}

void close_window() {
    operator_quits();
}

void set_devices(bool capture, bool playback) {
    std::lock_guard lock(instance().audio_mutex);
    instance().audio.has_capture = capture;
    instance().audio.has_playback = playback;
}

void set_playback_latency(std::chrono::milliseconds latency) {
    std::lock_guard lock(instance().audio_mutex);
    instance().audio.latency = latency;
}

void set_capture(std::vector<uint8_t> samples) {
    std::lock_guard lock(instance().audio_mutex);
    Host::Audio& audio = instance().audio;
    audio.capture = std::move(samples);
    audio.capture_at = 0;
    audio.capture_ends = true;
}

void push_capture(const std::vector<uint8_t>& samples) {
    std::lock_guard lock(instance().audio_mutex);
    Host::Audio& audio = instance().audio;
    audio.capture.insert(audio.capture.end(), samples.begin(), samples.end());
    audio.capture_ends = false;
}

std::vector<uint8_t> played() {
    std::lock_guard lock(instance().audio_mutex);
    return instance().audio.played;
}

std::vector<int> played_rates() {
    std::lock_guard lock(instance().audio_mutex);
    return instance().audio.rates;
}

std::vector<size_t> playback_starts() {
    std::lock_guard lock(instance().audio_mutex);
    return instance().audio.starts;
}

} // namespace host::headless
