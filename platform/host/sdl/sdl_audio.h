// The desktop's default capture and playback devices through SDL, 8-bit unsigned mono at
// the rate asked (SDL converts from whatever the device offers).
#pragma once
#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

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
    void playback_close();

  private:
    static void on_captured(void* self, Uint8* stream, int len);
    SDL_AudioDeviceID open_device(int rate, bool capture, std::string& error);

    SDL_AudioDeviceID capture_device = 0;
    SDL_AudioDeviceID playback_device = 0;
    // Captured samples wait here until the voice driver takes them, so none is dropped
    // however late it comes; filled on SDL's audio thread.
    std::mutex captured_mutex;
    std::vector<uint8_t> captured;
    size_t captured_at = 0; // next sample to hand out
};

} // namespace host::sdl
