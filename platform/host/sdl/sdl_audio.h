// The sound card's devices: the desktop's default capture and playback devices through
// SDL, 8-bit unsigned mono at the rate asked (SDL converts from whatever the device offers).
#pragma once
#include <SDL.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/host/sdl/sdl_capture.h"

namespace host::sdl {

class Audio {
  public:
    Audio() = default;
    Audio(const Audio&) = delete;
    Audio& operator=(const Audio&) = delete;
    ~Audio();

    bool capture_available();
    bool playback_available();
    bool capture_open(int rate, std::string& error);
    size_t capture_read(uint8_t* out, size_t max);
    bool capture_ended();
    void capture_close();
    bool playback_open(int rate, std::string& error);
    void playback_write(const uint8_t* samples, size_t count);
    size_t playback_pending();
    void playback_pause(bool paused);
    std::chrono::milliseconds playback_latency();
    void playback_close();

  private:
    SDL_AudioDeviceID playback_device = 0;
    std::chrono::milliseconds device_latency{}; // what the device's buffer and the server's hold
    CaptureDevice capture_;
};

} // namespace host::sdl
