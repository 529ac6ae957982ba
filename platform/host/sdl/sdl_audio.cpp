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

namespace {

// The device's buffer: the largest power of two (as SDL likes it) up to a second; the
// sound server holds about as much. With SDL's usual 40 ms a loaded machine let the server
// run dry (a late server catches up at once on what it holds), and the gaps split a picture
// in the receiver. The player keeps more than two buffers queued, as the device pads a
// buffer the queue cannot fill with silence.
Uint16 buffer_samples(int rate) {
    Uint16 samples = 512;
    while (samples * 2 <= rate && samples < 32768)
        samples = Uint16(samples * 2);
    return samples;
}

} // namespace

bool Audio::playback_open(int rate, std::string& error) {
    playback_close();
    if (!audio_started(error)) return false;
    SDL_AudioSpec want{};
    want.freq = rate;
    want.format = AUDIO_U8;
    want.channels = 1;
    want.samples = buffer_samples(rate);
    // no changes allowed: SDL converts to the device's own format
    playback_device = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (playback_device == 0) {
        error = SDL_GetError();
        return false;
    }
    device_latency = std::chrono::milliseconds(2000 * want.samples / rate);
    SDL_PauseAudioDevice(playback_device, 0);
    return true;
}

void Audio::playback_write(const uint8_t* samples, size_t count) {
    if (playback_device == 0) return;
    SDL_QueueAudio(playback_device, samples, Uint32(count));
}

size_t Audio::playback_pending() {
    if (playback_device == 0 || SDL_GetAudioDeviceStatus(playback_device) == SDL_AUDIO_STOPPED)
        return 0;
    return SDL_GetQueuedAudioSize(playback_device);
}

// SDL keeps the queue while the device is paused; the sound server plays out what it holds.
void Audio::playback_pause(bool paused) {
    if (playback_device == 0) return;
    SDL_PauseAudioDevice(playback_device, paused ? 1 : 0);
}

std::chrono::milliseconds Audio::playback_latency() {
    return playback_device == 0 ? std::chrono::milliseconds{} : device_latency;
}

// SDL itself waits two buffers' time before it closes, which lets out what the device took
// last where no sound server holds more (ALSA).
void Audio::playback_close() {
    if (playback_device != 0 && SDL_WasInit(SDL_INIT_AUDIO)) SDL_CloseAudioDevice(playback_device);
    playback_device = 0;
}

} // namespace host::sdl
