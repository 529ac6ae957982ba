#include "apps/qv8-monitor/monitor.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <thread>

#include "dsp/robust.h"

extern char** environ;

namespace fs = std::filesystem;

namespace monitor {

namespace {

constexpr double history_seconds = 4;    // detection lags a picture's start by 16 lines
constexpr double lead_in_seconds = 0.05; // audio kept before the first line sync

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
    keep_history(samples, count);
    if (collecting_) picture_.insert(picture_.end(), samples, samples + count);
    events_.clear();
    detector_.feed(samples, count, events_);
    for (const auto& event : events_)
        take(event);
    report_.level(samples, count);
    if (detector_.receiving()) report_.receiving(detector_.lines());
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
        const double wanted = std::max(0.0, std::floor(p.start - lead_in_seconds * rate_));
        picture_from_ = std::max(history_start_, uint64_t(wanted));
        picture_.assign(history_.begin() + long(picture_from_ - history_start_), history_.end());
        collecting_ = true;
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
}

// Live input: qv8-YYYYMMDD-HHMMSSZ (UTC of the first line); a file or pipe:
// STEM-SSSSSS.mmm, the start in seconds from the start of the input.
fs::path Monitor::name_for(const detector::Picture& p) const {
    const char* extension = settings_.format == receiver::Format::png ? ".png" : ".pcx";
    char name[64];
    if (settings_.live) {
        const std::time_t first_line = started_ + std::time_t(p.start / rate_);
        std::tm utc{};
        gmtime_r(&first_line, &utc);
        std::strftime(name, sizeof name, "qv8-%Y%m%d-%H%M%SZ", &utc);
        return settings_.out / (name + std::string(extension));
    }
    std::snprintf(name, sizeof name, "-%010.3f", p.start / rate_);
    return settings_.out / (settings_.stem + name + extension);
}

// The picture's window as the chosen demodulator makes it from the audio kept, its first
// line turned to the top.
std::optional<receiver::Window> Monitor::decode(const detector::Picture& p, std::string& error) {
    const auto window = settings_.demod == receiver::Demod::robust
                            ? receiver::decode_robust(picture_, rate_, settings_.decoder, error)
                            : receiver::decode_classic(picture_, unsigned(std::lround(rate_)),
                                                       settings_.decoder, error);
    if (!window) return std::nullopt;
    return receiver::first_line_on_top(*window, p.lines >= demod::line_positions);
}

void Monitor::save(const detector::Picture& p) {
    std::string error;
    fs::path target = name_for(p);
    const auto window = decode(p, error);
    if (!window || !receiver::save(*window, target, settings_.format, true, error)) {
        report_.problem(target.filename().string() + ": not saved: " + error);
        return;
    }
    report_.clear_line();
    std::fprintf(list_, "%.3f\t%d\t%s\n", p.start / rate_, p.lines, target.c_str());
    std::fflush(list_);
    report_.saved(target.filename().string(), p.lines);
    if (!settings_.exec.empty()) run_command(target);
}

// --exec: the program runs beside the monitor, never holding up listening.
void Monitor::run_command(const fs::path& picture) {
    std::vector<std::string> words = settings_.exec;
    words.push_back(picture.string());
    std::vector<char*> argv;
    for (auto& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int failed = posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ);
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
