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
// A warning when the classic decoder cannot read input at this rate well, or empty.
std::string classic_rate_warning(double rate);

// --raw FORMAT and --rate HZ; check_raw then tells whether the two were given together.
bool take_raw_option(int argc, char** argv, int& i, audio_input::Raw& raw, std::string& error);
bool check_raw(const audio_input::Raw& raw, std::string& error);
extern const char* const raw_options_help;

// --channel N: the channel read from a file of several, counted from 1.
bool take_channel_option(int argc, char** argv, int& i, unsigned& channel, std::string& error);
extern const char* const channel_help;

// The exit statuses of the tools.
enum Status { ok = 0, input_failed = 1, usage_failed = 2, output_failed = 3 };
extern const char* const status_help;

} // namespace options
