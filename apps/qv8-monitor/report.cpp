/*
 * The monitor's reports on standard error. Level sums the squares and full-scale hits of 8-bit
 * samples. Report records state from listening, receiving and saved, and refresh turns the pending
 * Level into dBFS at most ten times a second, or at once when now is true. In log mode it writes
 * warnings and events as lines; in status_line mode it redraws one line in place, which stays open
 * until end_line, clear_line or log closes it.
 */
#include "apps/qv8-monitor/report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace monitor {

namespace {

constexpr auto refresh_interval = std::chrono::milliseconds(100); // 10 a second at most
constexpr int bar_width = 20;
constexpr double bar_floor_dbfs = -60;

} // namespace

void Level::add(const uint8_t* samples, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        // The zero line is 128, so v runs from -128 to 127.
        const double v = double(samples[i]) - 128;
        sum_squares += v * v;
        clipped = clipped || samples[i] == 0 || samples[i] == 255;
    }
    count += n;
}

double Level::dbfs() const {
    const double rms = count > 0 ? std::sqrt(sum_squares / double(count)) : 0;
    // For example, an RMS of 12.8 gives 20·log10(0.1) = -20 dBFS; silence or anything below -99
    // reads -99.
    return rms > 0 ? std::max(-99.0, 20 * std::log10(rms / 128)) : -99;
}

void Report::level(const uint8_t* samples, size_t count) {
    since_shown_.add(samples, count);
    refresh(false);
}

void Report::listening() {
    state_ = "listening";
    refresh(true);
}

void Report::receiving(int lines) {
    // rfind at position 0 tests for a prefix, so only the first line of a picture logs "receiving
    // a picture".
    const bool starting = state_.rfind("receiving", 0) != 0;
    state_ = "receiving line " + std::to_string(lines);
    if (starting && mode_ == Mode::log) log("receiving a picture");
    refresh(false);
}

void Report::saved(const std::string& name, int lines) {
    state_ = "saved " + name;
    said_clipping_ = false;
    quiet_expected_ = true;
    if (mode_ == Mode::log) log("saved " + name + " (" + std::to_string(lines) + " lines)");
    refresh(true);
}

void Report::problem(const std::string& message) {
    if (mode_ == Mode::quiet) return;
    log(message);
    refresh(true);
}

void Report::end_line() {
    if (line_open_) std::fputc('\n', stderr);
    line_open_ = false;
}

void Report::clear_line() {
    if (line_open_) std::fputs("\r\033[K", stderr);
    line_open_ = false;
}

void Report::log(const std::string& line) {
    end_line();
    std::fprintf(stderr, "qv8-monitor: %s\n", line.c_str());
}

std::string Report::level_text() const {
    // For example, -30 dBFS gives 1 - 0.5 = 0.5, so 10 of 20 marks; 0 dBFS fills the bar, and -60
    // or below leaves it empty.
    const int filled =
        int(std::lround(std::clamp(1 - dbfs_ / bar_floor_dbfs, 0.0, 1.0) * bar_width));
    char text[64];
    std::snprintf(text, sizeof text, "[%s%s] %6.1f dBFS", std::string(size_t(filled), '#').c_str(),
                  std::string(size_t(bar_width - filled), '.').c_str(), dbfs_);
    return text;
}

// The level is measured over the samples since the last refresh.
void Report::refresh(bool now) {
    if (mode_ == Mode::quiet) return;
    const auto time = std::chrono::steady_clock::now();
    if (!now && time - shown_ < refresh_interval) return;
    if (since_shown_.count > 0) {
        dbfs_ = since_shown_.dbfs();
        const bool quiet = dbfs_ < quiet_dbfs;
        if (mode_ == Mode::log && quiet && !warned_quiet_ && !quiet_expected_)
            log("the input is too quiet to decode");
        if (mode_ == Mode::log && since_shown_.clipped && !said_clipping_)
            log("the input is clipping (samples at full scale)");
        said_clipping_ = said_clipping_ || since_shown_.clipped;
        // Stays true only while quiet follows a save, so a quiet that comes after sound is warned.
        quiet_expected_ = quiet_expected_ && quiet;
        warned_quiet_ = quiet;
        warned_clipping_ = since_shown_.clipped;
        since_shown_ = {};
    }
    shown_ = time;
    if (mode_ != Mode::status_line) return;
    const char* warning = warned_clipping_ ? "  CLIPPING" : warned_quiet_ ? "  TOO QUIET" : "";
    // The carriage return and ESC [K erase the old line, so the status redraws in place.
    std::fprintf(stderr, "\r\033[K%s%s  %s", level_text().c_str(), warning, state_.c_str());
    std::fflush(stderr);
    line_open_ = true;
}

} // namespace monitor
