// qv8-monitor: hands-free reception. Listens to the sound input, an audio file or a pipe,
// finds every 8-second picture, decodes it (classic or robust) and saves it.
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <system_error>

#include "apps/common/options.h"
#include "apps/qv8-monitor/monitor.h"
#include "audio/audio_input.h"
#include "audio/live.h"
#include "platform/version.h"

namespace fs = std::filesystem;

namespace {

const char* const usage =
    "usage: qv8-monitor [--out DIR] [--format png|pcx] [--exec CMD] [--quiet]\n"
    "                   [--demod classic|robust] [--sync HZ] [--black HZ] [--contrast HZ]\n"
    "                   [--device NAME | --list-devices | [--raw u8|s16le --rate HZ] INPUT]\n";

void print_help() {
    std::printf("%s", usage);
    std::printf("\n"
                "Finds every 8-second black-and-white picture in the sound input (no INPUT), in\n"
                "an audio file (VOC, or any format libsndfile reads) or in standard input (-),\n"
                "decodes each with the classic decoder (or the robust demodulator) and\n"
                "saves the picture window, the picture's first line at its top.\n"
                "One line per picture on standard output: start (s), lines, path (tab-separated).\n"
                "\n"
                "  --out DIR        where pictures go (the current folder; made when missing)\n"
                "  --format FORMAT  png (8-bit paletted, 257 x 257) or pcx as the receiver saves\n"
                "  --exec CMD       after each picture, run CMD (words split at blanks, no shell,\n"
                "                   found on PATH) with the picture's path as the last argument\n"
                "  --quiet          nothing on standard error but errors at start\n"
                "  --device NAME    the sound input to listen to (see --list-devices)\n"
                "  --list-devices   list the sound inputs and exit\n");
    std::printf("%s%s%s", options::demod_help, options::decoder_settings_help,
                options::raw_options_help);
    std::printf(
        "  --help, --version\n"
        "\n"
        "SIGINT or SIGTERM: a picture being received is finished and saved, then the\n"
        "monitor exits with 0. Exit 1: the input cannot be opened or read; 2: bad usage.\n");
}

int usage_error(const std::string& message) {
    std::fprintf(stderr, "qv8-monitor: %s\n%s", message.c_str(), usage);
    return 2;
}

int input_error(const std::string& message) {
    std::fprintf(stderr, "qv8-monitor: %s\n", message.c_str());
    return 1;
}

std::atomic<bool> stop_requested = false;
std::atomic<bool> receiving = false; // a picture is being received or saved

// SIGINT or SIGTERM between pictures ends the program at once: every saved picture is
// complete and reported already. During a picture, it lets the picture finish and be
// saved; a second signal ends the program at once (the handler is reset).
void on_stop(int) {
    if (!receiving) _exit(0);
    stop_requested = true;
}

void catch_stop_signals() {
    struct sigaction action {};
    action.sa_handler = on_stop;
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    signal(SIGPIPE, SIG_IGN); // an --exec program or a reader of stdout may go away
}

std::vector<std::string> words_of(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

struct Command {
    monitor::Settings settings;
    monitor::Report::Mode report =
        isatty(STDERR_FILENO) ? monitor::Report::Mode::status_line : monitor::Report::Mode::log;
    audio_input::Raw raw;
    std::string input; // empty: live
    std::string device;
    bool list_devices = false;
};

// Parses the command line; returns an exit status when the program is done (help,
// version, a usage error), else -1.
int parse(int argc, char** argv, Command& c) {
    std::string out = ".";
    int inputs = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        std::string error;
        const auto value = [&]() -> std::string {
            if (i + 1 < argc) return argv[++i];
            error = arg + " needs a value";
            return "";
        };
        if (arg == "--help") {
            print_help();
            return 0;
        } else if (arg == "--version") {
            std::printf("qv8-monitor %s\n", platform::version());
            return 0;
        } else if (options::take_decoder_setting(argc, argv, i, c.settings.decoder, error) ||
                   options::take_demod_option(argc, argv, i, c.settings.demod, error) ||
                   options::take_raw_option(argc, argv, i, c.raw, error)) {
        } else if (arg == "--out") {
            out = value();
        } else if (arg == "--format") {
            const std::string f = value();
            if (f == "pcx")
                c.settings.format = receiver::Format::pcx;
            else if (f != "png" && error.empty())
                error = "--format needs png or pcx";
        } else if (arg == "--exec") {
            c.settings.exec = words_of(value());
            if (c.settings.exec.empty() && error.empty()) error = "--exec needs a program";
        } else if (arg == "--quiet") {
            c.report = monitor::Report::Mode::quiet;
        } else if (arg == "--device") {
            c.device = value();
        } else if (arg == "--list-devices") {
            c.list_devices = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            error = "unknown option " + arg;
        } else if (++inputs > 1) {
            error = "one input at a time";
        } else {
            c.input = arg;
        }
        if (!error.empty()) return usage_error(error);
    }
    std::string error;
    if (!options::check_raw(c.raw, error)) return usage_error(error);
    if (!c.device.empty() && !c.input.empty()) return usage_error("--device is for live input");
    if (c.raw.format != audio_input::RawFormat::none && c.input != "-")
        return usage_error("--raw reads standard input only (give - as the input)");
    std::error_code ec;
    c.settings.out = fs::absolute(out, ec);
    c.settings.live = c.input.empty();
    c.settings.stem = c.input == "-" ? "stdin" : fs::path(c.input).stem().string();
    return -1;
}

monitor::Report* report_for_live = nullptr;
void live_problem(const std::string& message) {
    report_for_live->problem(message);
}

int run(const Command& c) {
    std::error_code ec;
    fs::create_directories(c.settings.out, ec);
    if (!fs::is_directory(c.settings.out, ec) || access(c.settings.out.c_str(), W_OK) != 0)
        return input_error("cannot write pictures in " + c.settings.out.string());

    monitor::Report report(c.report);
    report_for_live = &report;
    std::string error;
    constexpr unsigned live_rate = 12048; // as the receiver records
    auto source = c.settings.live ? live::open(c.device, live_rate, live_problem, error)
                                  : audio_input::open(c.input, c.raw, error);
    const std::string input_name = c.settings.live ? "sound input" : c.input;
    if (!source) return input_error(input_name + ": " + error);
    if (c.settings.demod == receiver::Demod::robust &&
        !receiver::robust_takes_rate(source->rate(), error))
        return input_error(input_name + ": " + error);

    catch_stop_signals();
    monitor::Monitor m(source->rate(), c.settings, report);
    report.listening();
    uint8_t samples[4096];
    while (!(stop_requested && !m.receiving())) {
        const size_t n = source->read(samples, sizeof samples);
        if (n == 0 && !c.settings.live) break;
        m.feed(samples, n);
        receiving = m.receiving();
        m.reap_commands();
    }
    receiving = true;
    m.finish();
    m.wait_for_commands();
    report.end_line();
    if (!source->error().empty())
        return input_error(c.input + ": " + source->error() + "; read up to there");
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    Command c;
    if (const int done = parse(argc, argv, c); done >= 0) return done;
    if (c.list_devices) {
        std::string error;
        const auto names = live::device_names(error);
        if (!error.empty()) return input_error(error);
        for (const auto& name : names)
            std::printf("%s\n", name.c_str());
        return 0;
    }
    return run(c);
}
