// The host's audio: the SDL devices for the program, memory devices for the unit tests.
#include "platform/host/audio.h"

#include <algorithm>
#include <chrono>
#include <mutex>

#include "platform/host/audio_sdl.h"

namespace host::audio {
namespace {

using Clock = std::chrono::steady_clock;

bool memory_backend = false;

// State of the in-memory devices, guarded by mem_mutex; use_memory_backend resets it to defaults
// with no devices, empty buffers and nothing open.
struct MemoryDevices {
    bool has_capture = false, has_playback = false;
    std::vector<uint8_t> capture;
    // Index of the next capture sample to hand out; capture_read advances it up to capture.size().
    size_t capture_at = 0;
    // Set by set_capture and cleared by push_capture; capture_ended is true only when this is set
    // and every sample has been read.
    bool capture_ends = false;
    bool capture_open = false;
    std::vector<uint8_t> played;
    std::vector<int> rates;
    Clock::time_point playback_since; // when the samples written since the open began to play
    // Together with rate and playback_since, this gives the count still pending.
    size_t written_since = 0;
    // Zero while playback is closed: pending reports 0 and writes are dropped.
    int rate = 0;
} mem;
std::mutex mem_mutex;

// Caller holds mem_mutex. Played samples are elapsed seconds times rate, truncated; e.g. rate 8000
// after 0.25 s gives 2000, so 5000 written leaves 3000 pending, and 1500 written leaves 0 rather
// than wrapping.
size_t memory_pending() {
    if (mem.rate == 0) return 0;
    double seconds = std::chrono::duration<double>(Clock::now() - mem.playback_since).count();
    auto consumed = size_t(seconds * mem.rate);
    return mem.written_since > consumed ? mem.written_since - consumed : 0;
}

} // namespace

bool capture_available() {
    if (!memory_backend) return sdl::capture_available();
    std::lock_guard lock(mem_mutex);
    return mem.has_capture;
}

bool playback_available() {
    if (!memory_backend) return sdl::playback_available();
    std::lock_guard lock(mem_mutex);
    return mem.has_playback;
}

bool capture_open(int rate, std::string& error) {
    if (!memory_backend) return sdl::capture_open(rate, error);
    std::lock_guard lock(mem_mutex);
    // On failure the error text is set and capture stays closed.
    if (!mem.has_capture) error = "no capture device";
    mem.capture_open = mem.has_capture;
    return mem.has_capture;
}

size_t capture_read(uint8_t* out, size_t max) {
    if (!memory_backend) return sdl::capture_read(out, max);
    std::lock_guard lock(mem_mutex);
    if (!mem.capture_open) return 0;
    // Takes only what remains unread, so an exhausted buffer returns 0 without waiting; e.g. 10
    // samples with 4 read and max 100 gives 6.
    size_t n = std::min(max, mem.capture.size() - mem.capture_at);
    std::copy_n(mem.capture.begin() + long(mem.capture_at), n, out);
    mem.capture_at += n;
    return n;
}

bool capture_ended() {
    if (!memory_backend) return sdl::capture_ended();
    std::lock_guard lock(mem_mutex);
    return mem.capture_ends && mem.capture_at == mem.capture.size();
}

void capture_close() {
    if (!memory_backend) return sdl::capture_close();
    std::lock_guard lock(mem_mutex);
    mem.capture_open = false;
}

bool playback_open(int rate, std::string& error) {
    if (!memory_backend) return sdl::playback_open(rate, error);
    std::lock_guard lock(mem_mutex);
    if (!mem.has_playback) {
        error = "no playback device";
        return false;
    }
    // Each open records its rate and restarts the clock, so pending counts only from this open.
    mem.rate = rate;
    mem.rates.push_back(rate);
    mem.written_since = 0;
    mem.playback_since = Clock::now();
    return true;
}

void playback_write(const uint8_t* samples, size_t count) {
    if (!memory_backend) return sdl::playback_write(samples, count);
    std::lock_guard lock(mem_mutex);
    if (mem.rate == 0) return;
    // Without this restart, samples written after a gap would be timed from the old start and
    // count as already played.
    if (memory_pending() == 0) { // the device ran dry: playing starts again now
        mem.playback_since = Clock::now();
        mem.written_since = 0;
    }
    // Every sample written is kept across opens, for played().
    mem.played.insert(mem.played.end(), samples, samples + count);
    mem.written_since += count;
}

size_t playback_pending() {
    if (!memory_backend) return sdl::playback_pending();
    std::lock_guard lock(mem_mutex);
    return memory_pending();
}

void playback_close() {
    if (!memory_backend) return sdl::playback_close();
    std::lock_guard lock(mem_mutex);
    mem.rate = 0;
}

// Closes the SDL devices before switching, so they are not left running unused.
void use_memory_backend() {
    if (!memory_backend) {
        sdl::capture_close();
        sdl::playback_close();
    }
    memory_backend = true;
    std::lock_guard lock(mem_mutex);
    mem = MemoryDevices{};
}

namespace memory {

void set_devices(bool capture, bool playback) {
    std::lock_guard lock(mem_mutex);
    mem.has_capture = capture;
    mem.has_playback = playback;
}

void set_capture(std::vector<uint8_t> samples) {
    std::lock_guard lock(mem_mutex);
    mem.capture = std::move(samples);
    mem.capture_at = 0;
    mem.capture_ends = true;
}

void push_capture(const std::vector<uint8_t>& samples) {
    std::lock_guard lock(mem_mutex);
    mem.capture.insert(mem.capture.end(), samples.begin(), samples.end());
    mem.capture_ends = false;
}

std::vector<uint8_t> played() {
    std::lock_guard lock(mem_mutex);
    return mem.played;
}
std::vector<int> played_rates() {
    std::lock_guard lock(mem_mutex);
    return mem.rates;
}

} // namespace memory

} // namespace host::audio
