// qv8-monitor: hands-free reception. Listens to the sound input, an audio file or a pipe,
// finds every 8-second picture, decodes it (classic or robust) and saves it.
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>

#include "apps/common/options.h"
#include "apps/qv8-monitor/monitor.h"
#include "apps/qv8-monitor/serve.h"
#include "audio/audio_input.h"
#include "audio/live.h"
#include "platform/version.h"

namespace fs = std::filesystem;

namespace {

const char* const usage =
    "usage: qv8-monitor [--out DIR] [--format png|pcx] [--exec CMD] [--quiet]\n"
    "                   [--demod classic|robust] [--sync HZ] [--black HZ] [--contrast HZ]\n"
    "                   [--device NAME | --list-devices |\n"
    "                    [--channel N] [--raw u8|s16le --rate HZ] [--] INPUT]\n"
    "                   [--serve [[ADDR:]PORT]] [--realtime]\n";

void print_help() {
    std::printf("%s", usage);
    std::printf("\n"
                "Finds every 8-second black-and-white picture in the sound input (no INPUT), in\n"
                "an audio file (VOC, or any format libsndfile reads; one channel), a named pipe\n"
                "or standard input (-), decodes each with the classic decoder (or the\n"
                "robust demodulator) and saves the picture window, the picture's first line at\n"
                "its top.\n"
                "One line per picture on standard output: start (s), lines, path (tab-separated;\n"
                "a tab, newline or backslash in the path is written \\t, \\n, \\\\).\n"
                "\n"
                "  --out DIR        where pictures go (the current folder; made when missing)\n"
                "  --format FORMAT  png (8-bit paletted, 257 x 257) or pcx as the receiver saves\n"
                "  --exec CMD       after each picture, run CMD (words split at blanks, no shell,\n"
                "                   found on PATH) with the picture's path as the last argument;\n"
                "                   its input is /dev/null, its output goes to standard error\n"
                "  --quiet          nothing on standard error but errors at start\n"
                "  --device NAME    the sound input to listen to (see --list-devices)\n"
                "  --list-devices   list the sound inputs and exit\n");
    std::printf("%s%s%s%s%s", options::demod_help, options::decoder_settings_help,
                options::channel_help, options::raw_options_help, web::serve_help);
    std::printf("  --help, --version\n"
                "  --               ends the options (for an input named -x.wav)\n"
                "\n"
                "SIGINT, SIGTERM or SIGHUP: a picture being received is finished and saved, then\n"
                "the monitor exits.\n%s",
                options::status_help);
}

int usage_error(const std::string& message) {
    // A command-line error ends with the usage text on standard error and the usage exit status.
    std::fprintf(stderr, "qv8-monitor: %s\n%s", message.c_str(), usage);
    return options::usage_failed;
}

int input_error(const std::string& message) {
    std::fprintf(stderr, "qv8-monitor: %s\n", message.c_str());
    return options::input_failed;
}

// These are written by the main loop and read by the signal handler, which is why they are
// std::atomic<bool>.
std::atomic<bool> stop_requested = false;
std::atomic<bool> receiving = false;   // a picture is being received or saved
std::atomic<bool> status_line = false; // the status line is on the terminal

// SIGINT, SIGTERM or SIGHUP between pictures ends the program at once: every saved picture is
// complete and reported already. During a picture, it lets the picture finish and be
// saved; a second signal ends the program at once (the handler is reset).
void on_stop(int) {
    // While no picture is being received there is nothing unsaved to lose, so the process exits at
    // once with status 0; _exit and write are among the calls a signal handler may make.
    if (!receiving) {
        if (status_line) (void)!write(STDERR_FILENO, "\n", 1); // the prompt on a line of its own
        _exit(0);
    }
    stop_requested = true;
}

void catch_stop_signals() {
    struct sigaction action {};
    action.sa_handler = on_stop;
    // SA_RESTART keeps blocking reads going after the handler returns instead of failing with
    // EINTR; SA_RESETHAND restores the default action, so a second signal ends the program.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr); // the terminal closed: as a request to stop
    signal(SIGPIPE, SIG_IGN);            // an --exec program or a reader of stdout may go away
}

// The text is split at any run of whitespace with no quoting, so no argument can contain a blank;
// an empty or all-blank text gives no words.
std::vector<std::string> words_of(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

struct Command {
    monitor::Settings settings;
    // A terminal on standard error gets the status line and anything else the plain log; --quiet
    // overrides either.
    monitor::Report::Mode report =
        isatty(STDERR_FILENO) ? monitor::Report::Mode::status_line : monitor::Report::Mode::log;
    audio_input::Raw raw;
    std::string input; // empty: live
    unsigned channel = 1;
    std::string device;
    bool list_devices = false;
    web::ServeOptions serve;
};

// Parses the command line; returns an exit status when the program is done (help,
// version, a usage error), else -1.
int parse(int argc, char** argv, Command& c) {
    std::string out = ".";
    int inputs = 0;
    bool options_end = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        std::string error;
        // This takes the next argument as the option's value. At the end of the command line it
        // records the error and returns an empty string, and the checks below set error only when
        // it is still empty.
        const auto value = [&]() -> std::string {
            if (i + 1 < argc) return argv[++i];
            error = arg + " needs a value";
            return "";
        };
        // '-' alone, an empty argument and anything not starting with '-' are inputs, as is
        // everything after '--'; a second input is an error.
        if (options_end || arg == "-" || arg.empty() || arg[0] != '-') {
            if (++inputs > 1)
                error = "one input at a time";
            else
                c.input = arg;
        } else if (arg == "--") {
            options_end = true;
        } else if (arg == "--help") {
            print_help();
            return 0;
        } else if (arg == "--version") {
            std::printf("qv8-monitor %s\n", platform::version());
            return 0;
        } else if (options::take_decoder_setting(argc, argv, i, c.settings.decoder, error) ||
                   options::take_demod_option(argc, argv, i, c.settings.demod, error) ||
                   options::take_channel_option(argc, argv, i, c.channel, error) ||
                   options::take_raw_option(argc, argv, i, c.raw, error) ||
                   web::take_serve_option(argc, argv, i, c.serve, error)) {
        } else if (arg == "--out") {
            out = value();
        } else if (arg == "--format") {
            const std::string f = value();
            // png is the default, so only pcx changes the format; any other value is an error.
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
        } else {
            error = "unknown option " + arg;
        }
        // The first error stops parsing, so later arguments are not examined.
        if (!error.empty()) return usage_error(error);
    }
    std::string error;
    // These checks need the whole command line: raw input needs an explicit '-' and one channel,
    // --device needs live input, and --exec's program must be found now rather than at the first
    // picture.
    if (!options::check_raw(c.raw, error)) return usage_error(error);
    if (!c.device.empty() && !c.input.empty()) return usage_error("--device is for live input");
    if (c.serve.realtime && c.input.empty()) return usage_error("--realtime is for a file or pipe");
    if (c.raw.format != audio_input::RawFormat::none && c.input != "-")
        return usage_error("--raw reads standard input only (give - as the input)");
    if (c.raw.format != audio_input::RawFormat::none && c.channel != 1)
        return usage_error("raw input has one channel");
    if (!c.settings.exec.empty() && !monitor::find_program(c.settings.exec[0], error))
        return usage_error("--exec " + c.settings.exec[0] + ": " + error);
    std::error_code ec;
    // Made absolute so every saved path, and the path handed to --exec, is a full path.
    c.settings.out = fs::absolute(out, ec);
    c.settings.live = c.input.empty();
    // Files are named after the input's stem and standard input after stdin; for live input the
    // stem is empty and unused, since live pictures are named by time.
    c.settings.stem = c.input == "-" ? "stdin" : fs::path(c.input).stem().string();
    return -1;
}

// A plain function passes live input problems to the report through this pointer, which run sets
// before opening the input.
monitor::Report* report_for_live = nullptr;
void live_problem(const std::string& message) {
    report_for_live->problem(message);
}

int run(const Command& c) {
    std::error_code ec;
    fs::create_directories(c.settings.out, ec);
    // Checked before the input is opened, so a run never listens for pictures it could not save.
    if (!fs::is_directory(c.settings.out, ec) || access(c.settings.out.c_str(), W_OK) != 0)
        return input_error("cannot write pictures in " + c.settings.out.string());

    monitor::Report report(c.report);
    report_for_live = &report;
    std::string error;
    constexpr unsigned live_rate = 12048; // as the receiver records
    auto source = c.settings.live ? live::open(c.device, live_rate, live_problem, error)
                                  : audio_input::open(c.input, c.raw, error, c.channel);
    const std::string input_name = c.settings.live ? "sound input" : c.input;
    if (!source) return input_error(input_name + ": " + error);
    // The robust demodulator refuses rates it cannot take, while the classic decoder only warns.
    if (c.settings.demod == receiver::Demod::robust &&
        !receiver::robust_takes_rate(source->rate(), error))
        return input_error(input_name + ": " + error);
    if (c.settings.demod == receiver::Demod::classic)
        if (const auto warning = options::classic_rate_warning(source->rate()); !warning.empty())
            report.problem(input_name + ": " + warning);

    // Signals are caught only once the input is open and checked, so an interrupt during start-up
    // keeps its default effect.
    catch_stop_signals();
    monitor::Monitor m(source->rate(), c.settings, report);
    std::unique_ptr<web::Page> page;
    if (c.serve.serve) {
        page = std::make_unique<web::Page>(source->rate(), c.settings.out, c.settings.decoder);
        if (!page->start(c.serve, error)) return input_error(error);
        m.listen(&page->listener());
        if (c.report != monitor::Report::Mode::quiet)
            std::fprintf(stderr, "qv8-monitor: the page is at %s\n", page->url().c_str());
    }
    std::optional<web::RealPace> pace;
    if (c.serve.realtime) pace.emplace(source->rate());
    report.listening();
    status_line = c.report == monitor::Report::Mode::status_line;
    uint8_t samples[4096];
    // Live input counts as sound from the start; a file or pipe must yield at least one sample.
    bool any_sound = c.settings.live;
    // After a stop request, reading goes on until the picture being received ends.
    while (!(stop_requested && !m.receiving())) {
        const size_t n = source->read(samples, pace ? pace->chunk() : sizeof samples);
        if (pace) pace->wait(n);
        // A zero-length read ends a file or pipe, while live input keeps reading.
        if (n == 0 && !c.settings.live) break;
        any_sound = any_sound || n > 0;
        m.feed(samples, n);
        // Updated after each chunk so that the handler knows whether to exit at once or wait for
        // the picture.
        receiving = m.receiving();
        // Finished --exec programs are collected here without blocking.
        m.reap_commands();
    }
    // Set for good, so any signal from here on only sets stop_requested and leaves the exit status
    // to the end of run.
    receiving = true;
    // finish completes a picture the input ended in, and wait_for_commands gives --exec programs
    // up to two seconds.
    m.finish();
    m.wait_for_commands();
    report.end_line();
    // The page stays up until a stop signal, which (receiving still set) ends the wait and
    // leaves the exit status to be told as without the page.
    if (page && !stop_requested) {
        if (c.report != monitor::Report::Mode::quiet)
            std::fprintf(stderr, "qv8-monitor: the input has ended; the page stays up until "
                                 "SIGINT or SIGTERM\n");
        // pause returns after each caught signal, and the loop ends once the handler has set
        // stop_requested.
        while (!stop_requested)
            pause();
    }
    // A read error takes precedence over the other outcomes; the pictures before it were already
    // saved.
    if (!source->error().empty())
        return input_error(c.input + ": " + source->error() + "; read up to there");
    if (!any_sound) return input_error(c.input + ": no sound");
    // all_kept is false once any picture failed to save or to be listed on standard output.
    return m.all_kept() ? options::ok : options::output_failed;
}

} // namespace

int main(int argc, char** argv) {
    Command c;
    // parse returns -1 to go on, or the status to exit with when it is done.
    if (const int done = parse(argc, argv, c); done >= 0) return done;
    if (c.list_devices) {
        std::string error;
        const auto names = live::device_names(error);
        // An error while listing devices ends with the input status; an empty list is not an error
        // and only gets a hint on standard error.
        if (!error.empty()) return input_error(error);
        for (const auto& name : names)
            std::printf("%s\n", name.c_str());
        if (names.empty())
            std::fprintf(stderr, "%s",
                         "qv8-monitor: no sound inputs to list. The monitors of PulseAudio sinks "
                         "are not\nlisted: make one the default source (pactl set-default-source "
                         "NAME) or name it\nfor one run with PULSE_SOURCE=NAME (pactl list short "
                         "sources shows the names).\n");
        return 0;
    }
    return run(c);
}
