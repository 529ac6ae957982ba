#include "platform/host/sdl/sdl_audio.h"

namespace host::sdl {

Audio::~Audio() {
    playback_close();
}

bool Audio::capture_available() {
    std::string error;
    return audio_started(error) && SDL_GetNumAudioDevices(1) > 0;
}

bool Audio::playback_available() {
    std::string error;
    return audio_started(error) && SDL_GetNumAudioDevices(0) > 0;
}

// The default input, as the sound card's.
bool Audio::capture_open(int rate, std::string& error) {
    return capture_.open("", unsigned(rate), error);
}

size_t Audio::capture_read(uint8_t* out, size_t max) {
    return capture_.read(out, max, std::chrono::milliseconds(0));
}

bool Audio::capture_ended() {
    return capture_.lost();
}

void Audio::capture_close() {
    capture_.close();
}

bool Audio::playback_open(int rate, std::string& error) {
    playback_close();
    if (!audio_started(error)) return false;
    SDL_AudioSpec want{};
    want.freq = rate;
    want.format = AUDIO_U8;
    want.channels = 1;
    want.samples = 512; // about 40 ms at 12 kHz
    // no changes allowed: SDL converts to the device's own format
    playback_device = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (playback_device == 0) {
        error = SDL_GetError();
        return false;
    }
    SDL_PauseAudioDevice(playback_device, 0);
    return true;
}

void Audio::playback_write(const uint8_t* samples, size_t count) {
    if (playback_device != 0) SDL_QueueAudio(playback_device, samples, Uint32(count));
}

size_t Audio::playback_pending() {
    if (playback_device == 0 || SDL_GetAudioDeviceStatus(playback_device) == SDL_AUDIO_STOPPED)
        return 0;
    return SDL_GetQueuedAudioSize(playback_device);
}

void Audio::playback_close() {
    if (playback_device != 0 && SDL_WasInit(SDL_INIT_AUDIO)) SDL_CloseAudioDevice(playback_device);
    playback_device = 0;
}

} // namespace host::sdl
