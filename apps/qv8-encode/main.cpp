// qv8-encode: a picture becomes an 8-second black-and-white signal in a VOC file.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "apps/common/options.h"
#include "apps/qv8-encode/picture.h"
#include "audio/voc_writer.h"
#include "dsp/signal.h"
#include "platform/version.h"
#include "receiver/publish.h"

namespace {

const char* const usage = "usage: qv8-encode [--vis] [--rate HZ] [--] PICTURE OUT.voc\n";

void print_help() {
    std::printf("%s", usage);
    std::printf("\n"
                "Encodes a picture (PNG, PCX or PGM, any size) as an 8-second black-and-white\n"
                "slow-scan signal and writes it as an 8-bit unsigned mono VOC file.\n"
                "\n"
                "  --vis       send the VIS leader and code 0x02 before the picture\n"
                "  --rate HZ   sample rate, 4000 to 1000000 (default 12048, the rate the\n"
                "              receiver records at)\n"
                "  --help      this text\n"
                "  --version   the version\n"
                "  --          ends the options (for a picture named -x.png)\n"
                "\n"
                "Signal, phase-continuous, amplitude 100 of 127 around the zero line:\n"
                "  The picture is converted to gray (0.299 R + 0.587 G + 0.114 B) and\n"
                "  resampled (box filter) to %d lines of %d columns.\n"
                "  Each line lasts 1/15 s (66.667 ms), split into 256 equal times of\n"
                "  0.2604 ms: a line sync of 1200 Hz for the first %d (7.031 ms, 8.4 cycles:\n"
                "  the receiver takes six as a line sync), then one\n"
                "  column per time, 1500 Hz (black) to 2300 Hz (white), linear in the gray\n"
                "  value. %d lines make 8 seconds.\n"
                "  --vis first sends: 1900 Hz 300 ms, 1200 Hz 10 ms, 1900 Hz 300 ms, start bit\n"
                "  1200 Hz 30 ms, 7 data bits LSB first (1100 Hz = 1, 1300 Hz = 0) 30 ms each,\n"
                "  even parity bit 30 ms, stop bit 1200 Hz 30 ms (910 ms in all).\n"
                "  Tone boundaries fall on the sample nearest to their exact time.\n"
                "\n"
                "VOC file: one sound block stating the real rate: type 1 when a time constant\n"
                "gives exactly that rate (for example 8000, 10000, 12500 Hz), type 9 otherwise.\n",
                encoder::lines, encoder::columns, encoder::sync_pixels, encoder::lines);
}

// strtoul accepts a leading minus and wraps it, so -1 becomes a huge value that fails the range
// check; end == text catches text with no digits.
bool parse_rate(const char* text, unsigned& rate) {
    char* end = nullptr;
    const unsigned long value = std::strtoul(text, &end, 10);
    if (end == text || *end != '\0' || value < 4000 || value > 1000000) return false;
    rate = unsigned(value);
    return true;
}

// Prints the message under the tool's name on standard error and hands back the status for main to
// return.
int fail(const std::string& message, int status = options::input_failed) {
    std::fprintf(stderr, "qv8-encode: %s\n", message.c_str());
    return status;
}

int usage_error(const std::string& message) {
    return fail(message + "\n" + usage, options::usage_failed);
}

} // namespace

// Parses the options, reads the picture, and resamples it to encoder::columns by encoder::lines.
// It then turns that into the signal at the chosen rate and writes the signal as a VOC file. Each
// failure returns its own status from options::Status.
int main(int argc, char** argv) {
    bool vis = false;
    unsigned rate = 12048;
    const char* paths[2] = {};
    int path_count = 0;
    bool options_end = false;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        // A lone - and an empty argument count as paths, as does every argument after --.
        if (options_end || arg[0] != '-' || arg[1] == '\0') {
            if (path_count == 2) return usage_error("too many arguments");
            paths[path_count++] = arg;
            continue;
        }
        if (std::strcmp(arg, "--") == 0) {
            options_end = true;
        } else if (std::strcmp(arg, "--help") == 0) {
            print_help();
            return 0;
        } else if (std::strcmp(arg, "--version") == 0) {
            std::printf("qv8-encode %s\n", platform::version());
            return 0;
        } else if (std::strcmp(arg, "--vis") == 0) {
            vis = true;
        } else if (std::strcmp(arg, "--rate") == 0) {
            // --rate as the last argument, or with a bad value, is a usage error; i moves past the
            // value only when one exists.
            if (i + 1 >= argc || !parse_rate(argv[++i], rate))
                return usage_error("--rate needs a whole number of hertz from 4000 to 1000000");
        } else {
            return usage_error(std::string("unknown option ") + arg);
        }
    }
    if (path_count != 2) return usage_error("a picture and an output file are needed");

    encoder::Gray picture;
    std::string error;
    if (!encoder::read_picture(paths[0], picture, error))
        return fail(std::string(paths[0]) + ": " + error);
    const auto resampled = encoder::resample(picture, encoder::columns, encoder::lines);
    // The same rate variable makes the tones and fills the VOC header, so the file states the rate
    // the signal was generated at.
    const auto voc = audio_input::voc_file(encoder::signal(resampled, rate, vis), rate);

    std::filesystem::path target = paths[1];
    // Writing is the last step, so no file appears when reading or encoding the picture failed.
    if (!receiver::publish(voc, target, false, error))
        return fail(std::string(paths[1]) + ": not written: " + error, options::output_failed);
    return options::ok;
}
