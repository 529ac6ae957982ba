/*
 * Parses the command-line options the tools share and holds their help texts. Each take_* function
 * is handed argv[i]. It returns false when the argument is not its own, so callers can chain the
 * functions; otherwise it moves i past the value and leaves a message in error when the value is
 * missing or out of range. check_raw runs after the whole command line has been read, to see that
 * --raw and --rate came together. classic_rate_warning is used once the input's sample rate is
 * known.
 */
#include "apps/common/options.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "dsp/robust.h"

namespace options {

// The rates said in the help texts below.
static_assert(demod::lowest_rate == 6100 && demod::highest_rate == 1000000);
// Below this rate the classic decoder gets a warning, while robust accepts input down to
// demod::lowest_rate; the static_assert above keeps the help text's numbers tied to the
// demodulator's limits.
constexpr double classic_lowest_good_rate = 9000;

const char* const decoder_settings_help =
    "  --sync HZ      full cycles at or below it count as sync, 1000 to 1500 (1350)\n"
    "  --black HZ     the darkest level, 1200 to 1600 (1500)\n"
    "  --contrast HZ  hertz per level, 2 to 17 (12)\n";

const char* const demod_help =
    "  --demod classic  the decoder F2 runs (the default)\n"
    "  --demod robust   narrow-band demodulation with line timing locked across lines:\n"
    "                   for weak or noisy signals and sound cards with clock error; the\n"
    "                   same window, levels and settings; input at 6100 to 1000000\n"
    "                   samples a second (classic: 9000 and more for a good picture)\n";

// Returns empty at 9000 or more; otherwise the message holds the rate truncated to an int, so
// 8000.7 gives "at 8000 samples a second ...".
std::string classic_rate_warning(double rate) {
    if (rate >= classic_lowest_good_rate) return "";
    return "at " + std::to_string(int(rate)) +
           " samples a second the classic decoder misreads the tones (it needs 9000 or more;"
           " the receiver records at 12048): --demod robust decodes this rate";
}

bool take_demod_option(int argc, char** argv, int& i, receiver::Demod& demod, std::string& error) {
    if (std::strcmp(argv[i], "--demod") != 0) return false;
    // When --demod is the last argument the name is empty, which leads to the error, and i is not
    // advanced past argc.
    const std::string name = i + 1 < argc ? argv[++i] : "";
    if (name == "classic" || name == "robust")
        demod = name == "robust" ? receiver::Demod::robust : receiver::Demod::classic;
    else
        error = "--demod needs classic or robust";
    return true;
}

bool take_decoder_setting(int argc, char** argv, int& i, receiver::Settings& settings,
                          std::string& error) {
    // value is a reference, so the matching table row writes straight into the caller's settings.
    struct Setting {
        const char* option;
        int low, high;
        int& value;
    };
    const Setting known[] = {{"--sync", 1000, 1500, settings.sync},
                             {"--black", 1200, 1600, settings.black},
                             {"--contrast", 2, 17, settings.contrast}};
    for (const auto& s : known) {
        if (std::strcmp(argv[i], s.option) != 0) continue;
        char* end = nullptr;
        // With no value end stays null and v is 0, and the check below turns that into the error.
        const long v = i + 1 < argc ? std::strtol(argv[++i], &end, 10) : 0;
        // Refuses text with no digits, trailing characters, or a value out of range: --sync 1400
        // stores 1400, while --sync 14x and --sync 900 both set the error.
        if (!end || end == argv[i] || *end != '\0' || v < s.low || v > s.high)
            error = std::string(s.option) + " needs a whole number from " + std::to_string(s.low) +
                    " to " + std::to_string(s.high);
        else
            s.value = int(v);
        return true;
    }
    return false;
}

const char* const raw_options_help =
    "  --raw u8|s16le  standard input carries headerless samples (mono) in this format\n"
    "  --rate HZ       their sample rate, 4000 to 1000000\n";

bool take_raw_option(int argc, char** argv, int& i, audio_input::Raw& raw, std::string& error) {
    const std::string option = argv[i];
    if (option != "--raw" && option != "--rate") return false;
    const std::string value = i + 1 < argc ? argv[++i] : "";
    if (option == "--raw") {
        raw.format = audio_input::raw_format_named(value);
        if (raw.format == audio_input::RawFormat::none) error = "--raw needs u8 or s16le";
        return true;
    }
    char* end = nullptr;
    const long rate = std::strtol(value.c_str(), &end, 10);
    // A missing value gives an empty string, which is tested first; a minus sign parses but fails
    // the range, so --rate -8000 is refused.
    if (value.empty() || *end != '\0' || rate < 4000 || rate > 1000000)
        error = "--rate needs a whole number of hertz from 4000 to 1000000";
    else
        raw.rate = unsigned(rate);
    return true;
}

bool check_raw(const audio_input::Raw& raw, std::string& error) {
    // Exactly one of the two is the error: --raw u8 without --rate leaves the rate at 0 with a
    // format set. The result is also false when error already held a message.
    if ((raw.format == audio_input::RawFormat::none) != (raw.rate == 0))
        error = "--raw and --rate go together";
    return error.empty();
}

const char* const channel_help =
    "  --channel N     the channel to read, from 1 (the first, the default); only that\n"
    "                  one is used\n";

bool take_channel_option(int argc, char** argv, int& i, unsigned& channel, std::string& error) {
    if (std::strcmp(argv[i], "--channel") != 0) return false;
    const std::string value = i + 1 < argc ? argv[++i] : "";
    char* end = nullptr;
    const long n = std::strtol(value.c_str(), &end, 10);
    // Numbers outside 1 to 255, as in --channel 0, are refused and the channel is left as it was.
    if (value.empty() || *end != '\0' || n < 1 || n > 255)
        error = "--channel needs a channel number from 1 to 255";
    else
        channel = unsigned(n);
    return true;
}

const char* const status_help =
    "Exit status: 0 done (every picture saved), 1 the input could not be opened or read\n"
    "(or held no sound, or was damaged), 2 bad usage, 3 a picture could not be saved or\n"
    "listed.\n";

} // namespace options
