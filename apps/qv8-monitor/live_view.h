// The monitor as the page shows it: the picture being received (the robust demodulator run
// again on its audio so far), the spectrum and input level about 10 times a second, the
// state and each saved picture, published as events to the hub. The monitor's calls only
// copy what is needed; a thread of its own does the work and drops what it cannot keep up
// with, so reception never waits for it.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "apps/qv8-monitor/hub.h"
#include "apps/qv8-monitor/listener.h"
#include "dsp/robust.h"

namespace web {

// Pixels and spectrum levels travel one letter each: palette entries 16..79 (the gray
// scale) and spectrum steps 0..63 as these 64 letters, '.' for an unpainted pixel.
constexpr char level_letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The spectrum's 0-3 kHz as 256 levels, from a direct transform of the latest 80 ms: 256
// bins ten times a second are a few million multiplications a second, no FFT needed.
class Spectrum {
  public:
    static constexpr int bins = 256;
    static constexpr double top_hz = 3000;
    explicit Spectrum(double rate);
    size_t length() const { return window_.size(); }  // samples it reads
    std::string levels(const uint8_t* samples) const; // `length()` samples, one letter a bin

  private:
    double rate_;
    std::vector<double> window_;
};

// A picture as the page lists it: name, time (UTC), lines and the measurements (null where
// not known).
std::string picture_json(const std::string& name, std::time_t time, std::optional<int> lines,
                         std::optional<double> offset_hz, std::optional<double> snr_db);

class LiveView : public monitor::Listener {
  public:
    LiveView(double rate, demod::Settings settings, Hub& hub);
    ~LiveView() override;
    void samples(std::span<const uint8_t> samples) override;
    void receiving(std::span<const uint8_t> picture, int lines) override;
    void saved(const monitor::SavedPicture& picture) override;
    void listening() override;
    // A picture saved since the start, as the page lists it (JSON); empty for others.
    std::string saved_picture(const std::string& name) const;

  private:
    struct Snapshot {
        std::vector<uint8_t> audio;
        int lines = 0;
        int64_t fed_ms = 0; // when its last samples reached the monitor (Unix ms)
    };
    struct Note {
        Event event;
        int slot;
    };
    void post(Note note);
    void run();
    void analyse(std::vector<uint8_t>& audio);
    void paint(const Snapshot& snapshot);
    std::string audio_event(const uint8_t* row, size_t count) const;

    double rate_;
    demod::Settings settings_;
    Hub& hub_;
    Spectrum spectrum_;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::map<std::string, std::string> saved_;      // name: its JSON, the latest max_saved
    std::vector<uint8_t> audio_;                    // read, not yet analysed
    std::deque<std::variant<Snapshot, Note>> work_; // in order
    bool snapshot_waiting_ = false;
    int copied_lines_ = -1; // of the picture being received
    std::string last_saved_;
    bool stop_ = false;

    // The worker's own.
    std::vector<uint8_t> analysed_; // the tail the spectrum reads back into
    size_t since_row_ = 0;          // samples since the last spectrum row
    std::vector<uint8_t> window_;   // the live picture as last published
    std::chrono::steady_clock::time_point next_paint_{};
    std::thread worker_;
};

} // namespace web
