#include "apps/qv8-monitor/monitor.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <span>
#include <thread>

#include "dsp/robust.h"
#include "platform/version.h"

extern char** environ;

namespace fs = std::filesystem;

namespace monitor {

namespace {

// Detection lags a picture's start by 16 lines, and by a fade at its start more.
constexpr double history_seconds = 6;
constexpr double lead_in_seconds = 0.05; // audio decoded before the first line sync
constexpr double header_seconds = 1.0;   // audio kept before it for a calibration header

} // namespace

Monitor::Monitor(double rate, const Settings& settings, Report& report, std::FILE* list)
    : rate_(rate), settings_(settings), report_(report), list_(list),
      detector_(rate, settings.decoder.sync) {}

void Monitor::keep_history(const uint8_t* samples, size_t count) {
    history_.insert(history_.end(), samples, samples + count);
    const auto keep = size_t(history_seconds * rate_);
    if (history_.size() > 2 * keep) {
        const size_t drop = history_.size() - keep;
        history_.erase(history_.begin(), history_.begin() + long(drop));
        history_start_ += drop;
    }
}

void Monitor::feed(const uint8_t* samples, size_t count) {
    if (listener_) listener_->samples({samples, count});
    keep_history(samples, count);
    if (collecting_) picture_.insert(picture_.end(), samples, samples + count);
    events_.clear();
    detector_.feed(samples, count, events_);
    for (const auto& event : events_)
        take(event);
    report_.level(samples, count);
    if (detector_.receiving()) report_.receiving(detector_.lines());
    // The live view paints from where the decoders start: 50 ms before the first sync.
    if (listener_ && collecting_)
        listener_->receiving(
            std::span<const uint8_t>(picture_).subspan(std::min(lead_in_from_, picture_.size())),
            detector_.lines());
}

void Monitor::finish() {
    events_.clear();
    detector_.finish(events_);
    for (const auto& event : events_)
        take(event);
}

void Monitor::take(const detector::Event& event) {
    const detector::Picture& p = event.picture;
    if (event.kind == detector::Event::started) {
        const double wanted = std::max(0.0, std::floor(p.start - header_seconds * rate_));
        picture_from_ = std::max(history_start_, uint64_t(wanted));
        const double cut = std::max(0.0, std::floor(p.start - lead_in_seconds * rate_));
        lead_in_from_ = size_t(std::max(0.0, cut - double(picture_from_)));
        picture_.assign(history_.begin() + long(picture_from_ - history_start_), history_.end());
        collecting_ = true;
        // The clock now, less the audio received since the first line: right across
        // outages of the sound input, which counting samples is not.
        const double since_first_line = double(history_start_ + history_.size()) - p.start;
        first_line_time_ = std::time(nullptr) - std::time_t(std::lround(since_first_line / rate_));
        report_.receiving(p.lines);
        return;
    }
    const auto end = uint64_t(std::ceil(p.end));
    if (end > picture_from_ && end - picture_from_ < picture_.size())
        picture_.resize(size_t(end - picture_from_));
    save(p);
    collecting_ = false;
    picture_.clear();
    report_.listening();
    if (listener_) listener_->listening();
}

// Live input: qv8-YYYYMMDD-HHMMSSZ (UTC of the first line); a file or pipe:
// STEM-SSSSSS.mmm, the start in seconds from the start of the input.
fs::path Monitor::name_for(const detector::Picture& p) const {
    const char* extension = settings_.format == receiver::Format::png ? ".png" : ".pcx";
    char name[64];
    if (settings_.live)
        return settings_.out / (utc_text(first_line_time_, "qv8-%Y%m%d-%H%M%SZ") + extension);
    std::snprintf(name, sizeof name, "-%010.3f", p.start / rate_);
    return settings_.out / (settings_.stem + name + extension);
}

// The picture's window as the chosen demodulator makes it from the audio kept, its first
// line turned to the top: both paint the first line sync's line one position down. The
// robust demodulator measures the signal either way; where it finds no lock on the syncs,
// the classic decoder paints the picture instead (and `measured` says so: unlocked).
// The decoders take the audio from 50 ms before the first sync; the robust demodulator
// looks a second further back for a header, and starts after it where it finds one.
std::optional<receiver::Window> Monitor::decode(const detector::Picture& p,
                                                demod::Picture& measured, std::string& error) {
    const std::span<const uint8_t> kept(picture_);
    const auto cut = kept.subspan(std::min(lead_in_from_, kept.size()));
    const bool measurable = receiver::robust_takes_rate(rate_, error);
    if (measurable) measured = demod::demodulate(kept, rate_, settings_.decoder);
    if (measurable && !measured.header) measured = demod::demodulate(cut, rate_, settings_.decoder);
    const bool robust = settings_.demod == receiver::Demod::robust;
    if (robust && !measurable) return std::nullopt;
    error.clear();
    auto window =
        robust && measured.locked
            ? receiver::robust_picture(measured.window)
            : receiver::decode_classic(cut, unsigned(std::lround(rate_)), settings_.decoder, error);
    if (!window) return std::nullopt;
    if (robust && !measured.locked)
        report_.problem("no lock on the line syncs: the classic decoder painted the picture");
    return receiver::first_line_on_top(*window, p.lines >= demod::line_positions);
}

void Monitor::save(const detector::Picture& p) {
    std::string error;
    fs::path target = name_for(p);
    demod::Picture measured;
    const auto window = decode(p, measured, error);
    if (!window ||
        !receiver::save(*window, target, settings_.format, true, error, text_for(p, measured))) {
        report_.problem(target.filename().string() + ": not saved: " + error);
        lost_ = true;
        return;
    }
    list(p, target, measured);
    report_.saved(target.filename().string(), p.lines);
    if (listener_) {
        SavedPicture saved{target, p.lines, std::time(nullptr), {}, {}};
        if (measured.locked) {
            saved.offset_hz = measured.offset_hz;
            saved.snr_db = measured.snr_db;
        }
        listener_->saved(saved);
    }
    if (!settings_.exec.empty()) run_command(target);
}

// The decoder that painted the picture: robust only where it found a lock.
const char* Monitor::decoder_of(const demod::Picture& measured) const {
    return settings_.demod == receiver::Demod::robust && measured.locked ? "robust" : "classic";
}

// The saved PNG's text: when it was received (live: the UTC time of its first line in
// RFC 3339 form; a file or pipe: its start in the input, so that the same recording
// always gives the same bytes), by what, its lines, and the measures.
receiver::Text Monitor::text_for(const detector::Picture& p, const demod::Picture& measured) const {
    char start[32];
    std::snprintf(start, sizeof start, "%.3f s", p.start / rate_);
    receiver::Text text{
        settings_.live
            ? host::PngText{"Creation Time", utc_text(first_line_time_, "%Y-%m-%dT%H:%M:%SZ")}
            : host::PngText{"Start", start},
        {"Software", std::string("qv8-monitor ") + platform::version()},
        {"Decoder", decoder_of(measured)},
        {"Lines", std::to_string(p.lines)}};
    const receiver::Text measures = receiver::measured_text(measured);
    text.insert(text.end(), measures.begin(), measures.end());
    return text;
}

// The picture's line on standard output; a failed write (a reader gone, a full disk) is
// reported once and makes the exit status a failure.
// After the start, lines and path: the decoder that painted the picture, and what the
// robust demodulator measured (estimated SNR in dB, mistuning in Hz, clock error in ppm,
// whether a header came first), "-" for each where it found no lock.
void Monitor::list(const detector::Picture& p, const fs::path& path,
                   const demod::Picture& measured) {
    report_.clear_line();
    char start[64];
    std::snprintf(start, sizeof start, "%.3f\t%d\t", p.start / rate_, p.lines);
    const receiver::Measures m = receiver::measures_of(measured);
    const std::string line = start + list_field(path.string()) + "\t" + decoder_of(measured) +
                             "\t" + m.snr_db + "\t" + m.offset_hz + "\t" + m.clock_ppm + "\t" +
                             m.header + "\n";
    if (std::fputs(line.c_str(), list_) >= 0 && std::fflush(list_) == 0) return;
    if (!list_failed_) report_.problem(std::string("standard output: ") + std::strerror(errno));
    list_failed_ = lost_ = true;
}

std::string list_field(const std::string& path) {
    std::string field;
    for (const char c : path) {
        if (c == '\t')
            field += "\\t";
        else if (c == '\n')
            field += "\\n";
        else if (c == '\\')
            field += "\\\\";
        else
            field += c;
    }
    return field;
}

bool find_program(const std::string& program, std::string& error) {
    const auto runnable = [](const std::string& path) {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
               ::access(path.c_str(), X_OK) == 0;
    };
    if (program.find('/') != std::string::npos) {
        if (runnable(program)) return true;
        error = ::access(program.c_str(), F_OK) == 0 ? "not a program that can be run"
                                                     : std::strerror(errno);
        return false;
    }
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/local/bin:/usr/bin:/bin";
    for (size_t from = 0; from <= folders.size();) {
        const size_t colon = std::min(folders.find(':', from), folders.size());
        const std::string folder = colon == from ? "." : folders.substr(from, colon - from);
        if (runnable(folder + "/" + program)) return true;
        from = colon + 1;
    }
    error = "not found on PATH";
    return false;
}

// --exec: the program runs beside the monitor, never holding up listening. It reads
// nothing of the monitor's input and writes nothing into the picture list.
void Monitor::run_command(const fs::path& picture) {
    std::vector<std::string> words = settings_.exec;
    words.push_back(picture.string());
    std::vector<char*> argv;
    for (auto& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, STDERR_FILENO, STDOUT_FILENO);
    pid_t pid = 0;
    const int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0)
        report_.problem("--exec " + words[0] + ": " + std::strerror(failed));
    else
        commands_.push_back(pid);
}

void Monitor::reap_commands() {
    std::erase_if(commands_, [this](pid_t pid) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) != pid) return false;
        if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
            report_.problem("--exec " + settings_.exec[0] + " failed with status " +
                            std::to_string(WEXITSTATUS(status)));
        else if (WIFSIGNALED(status))
            report_.problem("--exec " + settings_.exec[0] + " ended by signal " +
                            std::to_string(WTERMSIG(status)));
        return true;
    });
}

} // namespace monitor

namespace monitor {

void Monitor::wait_for_commands() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!commands_.empty() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        reap_commands();
    }
}

} // namespace monitor
