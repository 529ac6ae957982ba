#include "platform/host/sdl/sdl_audio.h"

#include <algorithm>
#include <thread>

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
    playback_rate = rate;
    device_latency = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(2.0 * want.samples / rate));
    sounding_until = Clock::now();
    held_since.reset();
    SDL_PauseAudioDevice(playback_device, 0);
    return true;
}

void Audio::playback_write(const uint8_t* samples, size_t count) {
    if (playback_device == 0) return;
    SDL_QueueAudio(playback_device, samples, Uint32(count));
    sounding_until = std::max(sounding_until, Clock::now()) +
                     std::chrono::duration_cast<Clock::duration>(
                         std::chrono::duration<double>(double(count) / playback_rate));
}

size_t Audio::playback_pending() {
    if (playback_device == 0 || SDL_GetAudioDeviceStatus(playback_device) == SDL_AUDIO_STOPPED)
        return 0;
    return SDL_GetQueuedAudioSize(playback_device);
}

// SDL keeps the queue while the device is paused; the sound server plays out what it holds.
// Nothing queued is heard while paused, so it all sounds that much later.
void Audio::playback_pause(bool paused) {
    if (playback_device == 0) return;
    SDL_PauseAudioDevice(playback_device, paused ? 1 : 0);
    if (paused && !held_since) {
        held_since = Clock::now();
    } else if (!paused && held_since) {
        sounding_until += Clock::now() - *held_since;
        held_since.reset();
    }
}

// A playback that ran to its end (nothing left in the queue) still has its last samples
// in the device's buffer, which closing would drop: they are let out first. A stopped one
// still has samples queued and closes at once.
void Audio::playback_close() {
    if (playback_device != 0 && SDL_WasInit(SDL_INIT_AUDIO)) {
        if (SDL_GetQueuedAudioSize(playback_device) == 0)
            std::this_thread::sleep_until(
                std::min(sounding_until + device_latency, Clock::now() + device_latency));
        SDL_CloseAudioDevice(playback_device);
    }
    playback_device = 0;
}

} // namespace host::sdl
