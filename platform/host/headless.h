// The headless host: no window, no devices of the desktop. Tests and tools run on it.
// Keys are typed by the test, audio comes from and goes to buffers in memory.
#pragma once
#include <chrono>
#include <deque>
#include <mutex>
#include <optional>

#include "platform/host/host.h"

namespace host::headless {

class Host final : public host::Host {
  public:
    bool set_display(int width, int height) override;
    void present(const Frame& frame) override;
    Events pump() override;

    bool capture_available() override;
    bool playback_available() override;
    bool capture_open(int rate, std::string& error) override;
    size_t capture_read(uint8_t* out, size_t max) override;
    bool capture_ended() override;
    void capture_close() override;
    bool playback_open(int rate, std::string& error) override;
    void playback_write(const uint8_t* samples, size_t count) override;
    size_t playback_pending() override;
    void playback_pause(bool paused) override;
    std::chrono::milliseconds playback_latency() override;
    void playback_close() override;

    void reset() override;

  private:
    friend void push_key(PcKey);
    friend void set_devices(bool, bool);
    friend void set_playback_latency(std::chrono::milliseconds);
    friend void set_capture(std::vector<uint8_t>);
    friend void push_capture(const std::vector<uint8_t>&);
    friend std::vector<uint8_t> played();
    friend std::vector<int> played_rates();
    friend std::vector<size_t> playback_starts();

    using Clock = std::chrono::steady_clock;
    size_t pending() const; // the caller holds audio_mutex

    std::deque<PcKey> typed;

    // The audio side is reached from the voice driver's thread too.
    struct Audio {
        bool has_capture = false, has_playback = false;
        std::vector<uint8_t> capture;
        size_t capture_at = 0;
        bool capture_ends = false;
        bool capture_open = false;
        std::vector<uint8_t> played;
        std::vector<int> rates;
        std::vector<size_t> starts;       // what was queued each time the device began to sound
        Clock::time_point playback_since; // when the samples written since the open began
        std::optional<Clock::time_point> paused_at;
        size_t written_since = 0;
        int rate = 0;
        std::chrono::milliseconds latency{};
    };
    mutable std::mutex audio_mutex;
    Audio audio;
};

// The headless host every run starts with.
Host& instance();

// Test controls, on that host.
void push_key(PcKey key);                  // typed at the "window": arrives at the next pump
void push_keys(const std::string& script); // a QV_KEYS-style script (bad token: exit 2)
void close_window();                       // the operator closes the window, at once
// Audio devices: none until set_devices. Capture hands out at once whatever the test has
// given it; playback takes samples as a real device would, rate samples a second.
void set_devices(bool capture, bool playback);
// What playback reports still to sound after the device has taken it (none until set).
void set_playback_latency(std::chrono::milliseconds latency);
void set_capture(std::vector<uint8_t> samples);         // what capture delivers, then it ends
void push_capture(const std::vector<uint8_t>& samples); // more samples; capture goes on
// Copies, taken under the lock: the player thread may still be writing.
std::vector<uint8_t> played();   // everything written to playback
std::vector<int> played_rates(); // the rate of every playback_open, in order
// What was queued each time playback began to sound (a write to a device that ran dry, or
// the end of a pause): a real device takes a whole buffer then, and pads a part-filled one
// with silence.
std::vector<size_t> playback_starts();

} // namespace host::headless
