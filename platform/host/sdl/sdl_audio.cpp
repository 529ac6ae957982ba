#include "platform/host/sdl/sdl_audio.h"

#include <algorithm>

namespace host::sdl {
namespace {

constexpr Uint16 kDeviceBuffer = 512; // samples per callback: about 40 ms at 12 kHz

bool audio_ready() {
    return SDL_WasInit(SDL_INIT_AUDIO) || SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
}

bool device_lost(SDL_AudioDeviceID device) {
    return device != 0 && SDL_GetAudioDeviceStatus(device) == SDL_AUDIO_STOPPED;
}

void close_device(SDL_AudioDeviceID& device) {
    if (device != 0 && SDL_WasInit(SDL_INIT_AUDIO)) SDL_CloseAudioDevice(device);
    device = 0;
}

} // namespace

Audio::~Audio() {
    capture_close();
    playback_close();
}

void Audio::on_captured(void* self, Uint8* stream, int len) {
    Audio& audio = *static_cast<Audio*>(self);
    std::lock_guard lock(audio.captured_mutex);
    std::vector<uint8_t>& buffer = audio.captured;
    if (audio.captured_at > 65536 && audio.captured_at * 2 > buffer.size()) { // keep it small
        buffer.erase(buffer.begin(), buffer.begin() + long(audio.captured_at));
        audio.captured_at = 0;
    }
    buffer.insert(buffer.end(), stream, stream + len);
}

SDL_AudioDeviceID Audio::open_device(int rate, bool capture, std::string& error) {
    if (!audio_ready()) {
        error = SDL_GetError();
        return 0;
    }
    SDL_AudioSpec want{};
    want.freq = rate;
    want.format = AUDIO_U8;
    want.channels = 1;
    want.samples = kDeviceBuffer;
    want.callback = capture ? on_captured : nullptr;
    want.userdata = this;
    // no changes allowed: SDL converts to and from the device's own format
    SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, capture ? 1 : 0, &want, nullptr, 0);
    if (device == 0) error = SDL_GetError();
    return device;
}

bool Audio::capture_available() {
    return audio_ready() && SDL_GetNumAudioDevices(1) > 0;
}

bool Audio::playback_available() {
    return audio_ready() && SDL_GetNumAudioDevices(0) > 0;
}

bool Audio::capture_open(int rate, std::string& error) {
    capture_close();
    {
        std::lock_guard lock(captured_mutex);
        captured.clear();
        captured_at = 0;
    }
    capture_device = open_device(rate, true, error);
    if (capture_device != 0) SDL_PauseAudioDevice(capture_device, 0);
    return capture_device != 0;
}

size_t Audio::capture_read(uint8_t* out, size_t max) {
    std::lock_guard lock(captured_mutex);
    size_t n = std::min(max, captured.size() - captured_at);
    std::copy_n(captured.begin() + long(captured_at), n, out);
    captured_at += n;
    return n;
}

bool Audio::capture_ended() {
    return device_lost(capture_device);
}

void Audio::capture_close() {
    close_device(capture_device);
}

bool Audio::playback_open(int rate, std::string& error) {
    playback_close();
    playback_device = open_device(rate, false, error);
    if (playback_device != 0) SDL_PauseAudioDevice(playback_device, 0);
    return playback_device != 0;
}

void Audio::playback_write(const uint8_t* samples, size_t count) {
    if (playback_device != 0) SDL_QueueAudio(playback_device, samples, Uint32(count));
}

size_t Audio::playback_pending() {
    if (playback_device == 0 || device_lost(playback_device)) return 0;
    return SDL_GetQueuedAudioSize(playback_device);
}

void Audio::playback_close() {
    close_device(playback_device);
}

} // namespace host::sdl
