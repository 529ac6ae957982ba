// The SDL audio back end (audio_sdl.cpp), chosen by audio.cpp unless the memory one is in use.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace host::audio::sdl {

bool capture_available();
bool playback_available();
bool capture_open(int rate, std::string& error);
size_t capture_read(uint8_t* out, size_t max);
bool capture_ended();
void capture_close();
bool playback_open(int rate, std::string& error);
void playback_write(const uint8_t* samples, size_t count);
size_t playback_pending();
void playback_close();

} // namespace host::audio::sdl
