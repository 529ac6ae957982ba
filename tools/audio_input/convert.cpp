/*
 * Converts float and signed 16-bit samples to unsigned 8-bit samples centred on 128, and reads the
 * --raw and --rate options that describe headerless input. take_raw_option consumes one option and
 * its value from argv and moves the caller's index past them. check_raw runs after all options are
 * read and refuses a format given without a rate, or a rate without a format.
 */
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "tools/audio_input/audio_input.h"

namespace audio_input {

uint8_t sample_from_float(float v) {
    if (!(v == v)) return 128; // NaN carries no level
    // Scales by 128, rounds, and clamps into the signed byte range: 0.5 gives 64 and so 192, 1.0
    // gives 128 and is clamped to 127 (255), and -1.0 gives -128 (0).
    const double level = std::clamp(std::round(double(v) * 128.0), -128.0, 127.0);
    return uint8_t(int(level) + 128);
}

uint8_t sample_from_s16(int16_t v) {
    // Dividing by 32768 maps the full int16 range onto -1.0 up to just under 1.0: -32768 becomes 0
    // and 16384 becomes 192.
    return sample_from_float(float(v) / 32768.0f);
}

RawFormat raw_format_named(const std::string& name) {
    if (name == "u8") return RawFormat::u8;
    if (name == "s16le") return RawFormat::s16le;
    return RawFormat::none;
}

const char* const raw_options_help =
    "  --raw u8|s16le  standard input carries headerless samples (mono) in this format\n"
    "  --rate HZ       their sample rate, 4000 to 1000000\n";

// Returns false for any other argument so the caller can try its own options. A bad value still
// returns true, because the option was consumed, and leaves the message in error.
bool take_raw_option(int argc, char** argv, int& i, Raw& raw, std::string& error) {
    const std::string option = argv[i];
    if (option != "--raw" && option != "--rate") return false;
    const std::string value = i + 1 < argc ? argv[++i] : "";
    if (option == "--raw") {
        raw.format = raw_format_named(value);
        if (raw.format == RawFormat::none) error = "--raw needs u8 or s16le";
        return true;
    }
    char* end = nullptr;
    const long rate = std::strtol(value.c_str(), &end, 10);
    if (value.empty() || *end != '\0' || rate < 4000 || rate > 1000000)
        error = "--rate needs a whole number of hertz from 4000 to 1000000";
    else
        raw.rate = unsigned(rate);
    return true;
}

bool check_raw(const Raw& raw, std::string& error) {
    // Keeps any message already set by take_raw_option, so a bad value also makes this return
    // false.
    if ((raw.format == RawFormat::none) != (raw.rate == 0)) error = "--raw and --rate go together";
    return error.empty();
}

} // namespace audio_input
