// qv8-decode: decodes a recording with the program's own decoder (classic) or the robust
// demodulator and writes the picture window (257 x 257) as a PNG (palette entries as pixel
// values) or as the program saves PCX.
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "apps/common/options.h"
#include "audio/audio_input.h"
#include "platform/ascii.h"
#include "platform/version.h"
#include "receiver/receiver.h"

namespace fs = std::filesystem;

namespace {

const char* const usage =
    "usage: qv8-decode [--demod classic|robust] [--sync HZ] [--black HZ] [--contrast HZ]\n"
    "                  [--raw u8|s16le --rate HZ] INPUT OUT.(png|pcx)\n";

void print_help() {
    std::printf("%s", usage);
    std::printf("\n"
                "Decodes an 8-second black-and-white signal with the classic decoder (the one F2\n"
                "runs, on a screen in memory) or the robust demodulator, and writes the 257 x 257\n"
                "picture window:\n"
                "  .png  8-bit paletted; pixel values are palette entries (16 darkest to 79\n"
                "        brightest, 0 where nothing was painted), the palette the gray scale\n"
                "  .pcx  as the receiver saves the picture window (display type 37, VESA)\n"
                "INPUT is a VOC file, any sound file libsndfile reads (WAV, FLAC, Ogg, AIFF, ...;\n"
                "any rate, the first channel), or - for standard input. The whole input is one\n"
                "picture window, decoded at the input's own sample rate.\n"
                "\n");
    std::printf("%s%s%s", options::demod_help, options::decoder_settings_help,
                options::raw_options_help);
    std::printf("  --help, --version\n");
}

int fail(const std::string& message) {
    std::fprintf(stderr, "qv8-decode: %s\n", message.c_str());
    return 1;
}

bool ends_with(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() &&
           platform::same_ignoring_case(s.substr(s.size() - suffix.size()), suffix);
}

// Any input but a VOC file for the classic decoder: read whole as 8-bit samples (what
// came before damage is kept and the damage reported), then decoded by the chosen
// demodulator.
std::optional<receiver::Window> decode_audio(const std::string& input, const audio_input::Raw& raw,
                                             receiver::Demod demod,
                                             const receiver::Settings& settings,
                                             std::string& error) {
    auto source = audio_input::open(input, raw, error);
    if (!source) return std::nullopt;
    std::vector<uint8_t> samples;
    uint8_t block[65536];
    while (const size_t n = source->read(block, sizeof block))
        samples.insert(samples.end(), block, block + n);
    if (!source->error().empty())
        std::fprintf(stderr, "qv8-decode: %s: %s; decoded up to there\n", input.c_str(),
                     source->error().c_str());
    return demod == receiver::Demod::robust
               ? receiver::decode_robust(samples, source->rate(), settings, error)
               : receiver::decode_classic(samples, source->rate(), settings, error);
}

} // namespace

int main(int argc, char** argv) {
    const char* paths[2] = {};
    int path_count = 0;
    audio_input::Raw raw;
    auto demod = receiver::Demod::classic;
    receiver::Settings settings;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help") {
            print_help();
            return 0;
        }
        if (arg == "--version") {
            std::printf("qv8-decode %s\n", platform::version());
            return 0;
        }
        std::string error;
        if (options::take_decoder_setting(argc, argv, i, settings, error) ||
            options::take_demod_option(argc, argv, i, demod, error) ||
            options::take_raw_option(argc, argv, i, raw, error)) {
            if (!error.empty()) return fail(error);
            continue;
        }
        if (arg.size() > 1 && arg[0] == '-') return fail("unknown option " + arg + "\n" + usage);
        if (path_count == 2) return fail(std::string("too many arguments\n") + usage);
        paths[path_count++] = argv[i];
    }
    if (path_count != 2)
        return fail(std::string("an input and an output file are needed\n") + usage);
    std::string error;
    if (!options::check_raw(raw, error)) return fail(error);

    const std::string input = paths[0];
    fs::path output = paths[1];
    const bool png = ends_with(output.string(), ".png");
    if (!png && !ends_with(output.string(), ".pcx"))
        return fail("the output must end in .png or .pcx");
    std::error_code ec;
    if (input != "-" && !fs::is_regular_file(input, ec)) return fail(input + ": no such file");

    const bool voc = input != "-" && raw.format == audio_input::RawFormat::none &&
                     audio_input::is_voice_file(input);
    const auto window = voc && demod == receiver::Demod::classic
                            ? receiver::decode_classic(fs::path(input), settings, error)
                            : decode_audio(input, raw, demod, settings, error);
    if (!window) return fail(input + ": " + error);
    const auto format = png ? receiver::Format::png : receiver::Format::pcx;
    if (!receiver::save(*window, output, format, false, error))
        return fail(output.string() + ": " + error);
    return 0;
}
