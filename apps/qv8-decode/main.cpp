// qv8-decode: decodes a recording with the program's own decoder (classic) or the robust
// demodulator and writes the picture window (257 x 257) as a PNG (palette entries as pixel
// values) or as the program saves PCX.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "apps/common/options.h"
#include "audio/audio_input.h"
#include "platform/version.h"
#include "receiver/receiver.h"

namespace fs = std::filesystem;

namespace {

const char* const usage =
    "usage: qv8-decode [--demod classic|robust] [--sync HZ] [--black HZ] [--contrast HZ]\n"
    "                  [--channel N] [--raw u8|s16le --rate HZ] [--] INPUT OUT.(png|pcx)\n";

void print_help() {
    std::printf("%s", usage);
    std::printf("\n"
                "Decodes an 8-second black-and-white signal with the receiver's own decoder on a\n"
                "screen in memory, and writes the 257 x 257 picture window:\n"
                "  .png  8-bit paletted; pixel values are palette entries (16 darkest to 79\n"
                "        brightest, 0 where nothing was painted), the palette the gray scale\n"
                "  .pcx  as the receiver saves the picture window (display type 37, VESA)\n"
                "INPUT is a VOC file, any sound file libsndfile reads (WAV, FLAC, Ogg, AIFF, ...;\n"
                "any rate, one channel), a named pipe, or - for standard input. The whole input\n"
                "is one picture window, decoded at its own sample rate as it is read, in memory\n"
                "that does not grow with its length (robust takes a long input in stretches of\n"
                "40 seconds); an endless input (/dev/zero) is read until stopped. Where robust\n"
                "finds no line syncs, the picture is the classic decoder's, and it says so.\n"
                "\n");
    std::printf("%s%s%s%s", options::demod_help, options::decoder_settings_help,
                options::channel_help, options::raw_options_help);
    std::printf("  --help, --version\n"
                "  --               ends the options (for an input named -x.wav)\n\n%s",
                options::status_help);
}

// Prints the message under the tool's name on standard error and returns the status for main to
// exit with; input_failed unless a status is given.
int fail(const std::string& message, int status = options::input_failed) {
    std::fprintf(stderr, "qv8-decode: %s\n", message.c_str());
    return status;
}

// The classic decoder's picture comes with what it could not read well.
void warn_of_classic_rate(const std::string& input, unsigned rate) {
    // Prints only when classic_rate_warning returns text, that is for rates below what the classic
    // decoder reads well.
    if (const auto warning = options::classic_rate_warning(rate); !warning.empty())
        std::fprintf(stderr, "qv8-decode: %s: %s\n", input.c_str(), warning.c_str());
}

int usage_error(const std::string& message) {
    return fail(message + "\n" + usage, options::usage_failed);
}

// Compares the suffix without regard to case, so OUT.PNG and out.Pcx are accepted; only the ASCII
// letters A to Z are folded.
bool ends_with(std::string_view s, std::string_view suffix) {
    if (s.size() < suffix.size()) return false;
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    // Compares the last suffix.size() characters of s; the size check above keeps that start
    // inside s.
    return std::equal(suffix.begin(), suffix.end(), s.end() - long(suffix.size()),
                      [&](char a, char b) { return lower(a) == lower(b); });
}

// What the robust demodulator measured, as its picture's text says it.
receiver::Text robust_text(const demod::Picture& measured) {
    // The tool and decoder entries come first, followed by the measurements
    // receiver::measured_text makes from the robust picture.
    receiver::Text text{{"Software", std::string("qv8-decode ") + platform::version()},
                        {"Decoder", "robust"}};
    const receiver::Text measures = receiver::measured_text(measured);
    text.insert(text.end(), measures.begin(), measures.end());
    return text;
}

// Any input but a VOC file for the classic decoder: 8-bit samples decoded as they are
// read by the chosen demodulator (what came before damage is decoded and the damage
// reported in damage; damage before any sound is the error). The robust demodulator's
// picture says in text what it measured.
std::optional<receiver::Window> decode_audio(const std::string& input, audio_input::Source& source,
                                             receiver::Demod demod,
                                             const receiver::Settings& settings,
                                             std::string& damage, std::string& error,
                                             receiver::Text& text) {
    bool sound = false;
    // Wraps the source so that either decoder pulls samples through it, while sound records
    // whether any sample arrived at all.
    const audio_input::Pull pull = [&](uint8_t* out, size_t count) {
        const size_t n = source.read(out, count);
        sound = sound || n > 0;
        return n;
    };
    bool classic_used = false;
    demod::Picture measured;
    auto window =
        demod == receiver::Demod::robust
            ? receiver::decode_robust(pull, source.rate(), settings, classic_used, error, &measured)
            : receiver::decode_classic(pull, source.rate(), settings, error);
    damage = source.error();
    // Damage with no sound read becomes the error, so an input broken from its start is reported
    // as a failure and not as a damaged picture.
    if (!sound && !damage.empty()) error = damage;
    // classic_used means robust found no line syncs and classic decoded instead; the rate warning
    // is given here because run warns before decoding only when classic was chosen.
    if (classic_used) {
        std::fprintf(stderr,
                     "qv8-decode: %s: the robust demodulator found no line syncs; decoded with "
                     "classic\n",
                     input.c_str());
        warn_of_classic_rate(input, source.rate());
    } else if (window && demod == receiver::Demod::robust) {
        text = robust_text(measured);
    }
    return window;
}

int run(int argc, char** argv) {
    const char* paths[2] = {};
    int path_count = 0;
    audio_input::Raw raw;
    unsigned channel = 1;
    auto demod = receiver::Demod::classic;
    receiver::Settings settings;
    bool options_end = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        std::string error;
        // After --, and for -, an empty argument or any argument not starting with -, the argument
        // is a path: the first is the input, the second the output, and a third is refused.
        if (options_end || arg == "-" || arg.empty() || arg[0] != '-') {
            if (path_count == 2) return usage_error("too many arguments");
            paths[path_count++] = argv[i];
        } else if (arg == "--") {
            options_end = true;
        } else if (arg == "--help") {
            print_help();
            return options::ok;
        } else if (arg == "--version") {
            std::printf("qv8-decode %s\n", platform::version());
            return options::ok;
        } else if (!options::take_decoder_setting(argc, argv, i, settings, error) &&
                   !options::take_demod_option(argc, argv, i, demod, error) &&
                   !options::take_channel_option(argc, argv, i, channel, error) &&
                   !options::take_raw_option(argc, argv, i, raw, error)) {
            error = "unknown option " + arg;
        }
        if (!error.empty()) return usage_error(error);
    }
    if (path_count != 2) return usage_error("an input and an output file are needed");
    std::string error;
    // Checked after the loop because --raw and --rate may come in either order.
    if (!options::check_raw(raw, error)) return usage_error(error);

    const std::string input = paths[0];
    fs::path output = paths[1];
    const bool png = ends_with(output.string(), ".png");
    if (!png && !ends_with(output.string(), ".pcx"))
        return usage_error("the output must end in .png or .pcx");

    // The source is opened even for a VOC file that is later decoded by path, so an unreadable
    // input fails here and its rate is known for the warning.
    auto source = audio_input::open(input, raw, error, channel);
    if (!source) return fail(input + ": " + error);
    if (demod == receiver::Demod::classic) warn_of_classic_rate(input, source->rate());
    std::error_code ec;
    // A VOC file is decoded by path only when it is a regular file on disk, read without --raw,
    // from the first channel. Standard input, pipes, raw input and other channels go through
    // decode_audio.
    const bool voc_file = input != "-" && raw.format == audio_input::RawFormat::none &&
                          channel == 1 && fs::is_regular_file(input, ec) &&
                          audio_input::is_voice_file(input);
    std::string damage;
    receiver::Text text;
    // The path decoder is used only for classic; robust always reads through the source.
    const auto window = voc_file && demod == receiver::Demod::classic
                            ? receiver::decode_classic(fs::path(input), settings, error)
                            : decode_audio(input, *source, demod, settings, damage, error, text);
    if (!window) return fail(input + ": " + error);
    const auto format = png ? receiver::Format::png : receiver::Format::pcx;
    // The picture is saved before damage is reported, so a damaged input still leaves the part
    // decoded up to the damage while the exit status is input_failed.
    if (!receiver::save(*window, output, format, false, error, text))
        return fail(output.string() + ": not saved: " + error, options::output_failed);
    if (!damage.empty()) return fail(input + ": " + damage + "; decoded up to there");
    return options::ok;
}

} // namespace

int main(int argc, char** argv) {
    // Running out of memory anywhere in run ends with a message and status 1 instead of an
    // uncaught exception.
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc&) {
        return fail("out of memory");
    }
}
