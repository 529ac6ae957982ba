// The command-line options the tools share: the decoder's settings, the demodulator, raw
// input on standard input. Each take_* looks at argv[i]: false when it is not its option;
// otherwise it moves i past the value and leaves a message in error when the value is bad.
#pragma once
#include <string>

#include "audio/audio_input.h"
#include "receiver/receiver.h"

namespace options {

// --sync, --black, --contrast: written into the decoder's settings.
bool take_decoder_setting(int argc, char** argv, int& i, receiver::Settings& settings,
                          std::string& error);
extern const char* const decoder_settings_help;

// --demod classic|robust.
bool take_demod_option(int argc, char** argv, int& i, receiver::Demod& demod, std::string& error);
extern const char* const demod_help;

// --raw FORMAT and --rate HZ; check_raw then tells whether the two were given together.
bool take_raw_option(int argc, char** argv, int& i, audio_input::Raw& raw, std::string& error);
bool check_raw(const audio_input::Raw& raw, std::string& error);
extern const char* const raw_options_help;

} // namespace options
