// The monitor: samples in, every picture found decoded and saved, one line per picture on
// the list (standard output).
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "apps/qv8-monitor/listener.h"
#include "apps/qv8-monitor/report.h"
#include "dsp/detector.h"
#include "dsp/robust.h"
#include "receiver/receiver.h"

namespace monitor {

struct Settings {
    std::filesystem::path out; // absolute
    receiver::Format format = receiver::Format::png;
    receiver::Demod demod = receiver::Demod::classic;
    receiver::Settings decoder;
    std::vector<std::string> exec; // program and its arguments; empty for none
    std::string stem;              // file or pipe input: the names' stem
    bool live = false;             // names from the clock instead
};

// True when the program can be run: a path to an executable file, or a name found on
// PATH; false with the cause.
bool find_program(const std::string& program, std::string& error);

// A path as one field of the picture list: tab, newline and backslash escaped.
std::string list_field(const std::string& path);

class Monitor {
  public:
    // list: where a line per saved picture goes (start, lines, path; tab-separated).
    Monitor(double rate, const Settings& settings, Report& report, std::FILE* list = stdout);
    void feed(const uint8_t* samples, size_t count);
    void finish(); // the input has ended: a picture in progress is saved
    bool receiving() const { return detector_.receiving(); }
    void reap_commands(); // reports --exec programs that have ended
    // Before the program ends: gives --exec programs a moment to end and be reported;
    // those that run on are left running.
    void wait_for_commands();
    // False when a picture could not be saved, or its line not written on standard output.
    bool all_kept() const { return !lost_; }
    void listen(Listener* listener) { listener_ = listener; } // null for none

  private:
    void keep_history(const uint8_t* samples, size_t count);
    void take(const detector::Event& event);
    void save(const detector::Picture& picture);
    std::optional<receiver::Window> decode(const detector::Picture& picture,
                                           demod::Picture& measured, std::string& error);
    std::filesystem::path name_for(const detector::Picture& picture) const;
    void run_command(const std::filesystem::path& picture);
    void list(const detector::Picture& picture, const std::filesystem::path& path,
              const demod::Picture& measured);
    const char* decoder_of(const demod::Picture& measured) const;
    receiver::Text text_for(const detector::Picture& picture, const demod::Picture& measured) const;

    double rate_;
    Settings settings_;
    Report& report_;
    std::FILE* list_;
    detector::Detector detector_;
    std::vector<detector::Event> events_;

    // The latest few seconds, to reach back to a picture's first sync once it is found.
    std::vector<uint8_t> history_;
    uint64_t history_start_ = 0;
    // The picture being received, from a second before its first sync.
    std::vector<uint8_t> picture_;
    uint64_t picture_from_ = 0;
    size_t lead_in_from_ = 0; // where in it the decoders start: 50 ms before the first sync
    bool collecting_ = false;

    std::vector<pid_t> commands_;
    std::time_t first_line_time_ = 0; // live input: the clock at the picture's first line
    bool lost_ = false;
    bool list_failed_ = false;
    Listener* listener_ = nullptr;
};

} // namespace monitor
