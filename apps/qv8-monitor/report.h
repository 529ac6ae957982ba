// What the monitor tells the operator on standard error: one status line refreshed in
// place on a terminal (level, warnings, state), plain log lines otherwise, or nothing.
#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

namespace monitor {

constexpr double quiet_dbfs = -40; // a picture this quiet decodes as nothing

// The level of 8-bit samples (zero line 128): RMS against full scale, and whether any
// sample reached full scale.
struct Level {
    double sum_squares = 0;
    size_t count = 0;
    bool clipped = false;

    void add(const uint8_t* samples, size_t n);
    double dbfs() const; // -99 for silence
};

class Report {
  public:
    enum class Mode { status_line, log, quiet };
    explicit Report(Mode mode) : mode_(mode) {}

    // The input level over the samples since the last refresh.
    void level(const uint8_t* samples, size_t count);
    void listening();
    void receiving(int lines);
    void saved(const std::string& name, int lines);
    // Problems that do not stop listening (a save, an --exec program, the device).
    void problem(const std::string& message);
    void end_line();   // leaves the status line before the program ends
    void clear_line(); // wipes it, so that a line on standard output starts clean

  private:
    void refresh(bool now);
    void log(const std::string& line);
    std::string level_text() const;

    Mode mode_;
    std::string state_ = "listening";
    Level since_shown_;
    double dbfs_ = -99;
    bool warned_quiet_ = false, warned_clipping_ = false; // what the status line shows
    // The log says each once: clipping once a picture (or once between pictures), the
    // quiet once it follows sound that was not a picture (after a picture it is expected).
    bool said_clipping_ = false, quiet_expected_ = false;
    std::chrono::steady_clock::time_point shown_{};
    bool line_open_ = false;
};

} // namespace monitor
