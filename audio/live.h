// Live input from the desktop's sound devices, through the SDL host's capture device.
// Samples arrive in the background; a lost device is reopened every few seconds.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "audio/audio_input.h"

namespace live {

// The capture devices' names, as --device takes them; empty with a message on failure.
std::vector<std::string> device_names(std::string& error);

// A source that reads the named device (empty: the default one). Its read() waits a
// little for samples and returns 0 when none came; it never ends by itself. Problems
// (a lost device, a failed reopen) are handed to report as they happen.
std::unique_ptr<audio_input::Source> open(const std::string& device, unsigned rate,
                                          void (*report)(const std::string&), std::string& error);

} // namespace live
