/*
 * Captures audio from an SDL device and hands it out from a shared buffer. SDL's audio thread
 * calls on_samples, which appends to samples_ under mutex_ and signals arrived_. read waits up to
 * the time given for any data, then takes as much as it can from the front. open closes any
 * earlier device first, so each CaptureDevice has at most one device open. audio_started starts
 * SDL's audio subsystem the first time it is needed.
 */
#include "platform/host/sdl/sdl_capture.h"

#include <SDL.h>

#include <algorithm>

namespace host::sdl {

// Returns true if audio was already started or starts now; otherwise error gets SDL's message.
bool audio_started(std::string& error) {
    if (SDL_WasInit(SDL_INIT_AUDIO) || SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) return true;
    error = SDL_GetError();
    return false;
}

CaptureDevice::~CaptureDevice() {
    close();
}

// Gives an empty list, with error set, when audio cannot start, and skips any device whose name
// comes back null.
std::vector<std::string> CaptureDevice::names(std::string& error) {
    std::vector<std::string> names;
    if (!audio_started(error)) return names;
    for (int i = 0; i < SDL_GetNumAudioDevices(1); ++i)
        if (const char* name = SDL_GetAudioDeviceName(i, 1)) names.push_back(name);
    return names;
}

// An empty name means the default device. The callback gets 512 samples at a time, for example
// every 64 ms at 8000 Hz.
bool CaptureDevice::open(const std::string& name, unsigned rate, std::string& error) {
    close();
    if (!audio_started(error)) return false;
    SDL_AudioSpec want{};
    want.freq = int(rate);
    want.format = AUDIO_U8;
    want.channels = 1;
    want.samples = 512;
    want.callback = on_samples;
    want.userdata = this;
    id_ = SDL_OpenAudioDevice(name.empty() ? nullptr : name.c_str(), 1, &want, nullptr, 0);
    if (id_ == 0) {
        error = SDL_GetError();
        return false;
    }
    // Devices open paused, so capture begins only here.
    SDL_PauseAudioDevice(id_, 0);
    return true;
}

void CaptureDevice::close() {
    // The device is closed before the buffer is cleared, so a callback cannot refill it
    // afterwards.
    if (id_ != 0 && SDL_WasInit(SDL_INIT_AUDIO)) SDL_CloseAudioDevice(id_);
    id_ = 0;
    std::lock_guard lock(mutex_);
    samples_.clear();
}

bool CaptureDevice::lost() const {
    // A device that was never opened, or that has been closed, also counts as lost.
    return id_ == 0 || SDL_GetAudioDeviceStatus(id_) == SDL_AUDIO_STOPPED;
}

size_t CaptureDevice::read(uint8_t* out, size_t count, std::chrono::milliseconds wait) {
    std::unique_lock lock(mutex_);
    // With a wait of 0 this returns at once and may hand back 0 samples.
    arrived_.wait_for(lock, wait, [this] { return !samples_.empty(); });
    const size_t n = std::min(count, samples_.size());
    std::copy(samples_.begin(), samples_.begin() + long(n), out);
    samples_.erase(samples_.begin(), samples_.begin() + long(n));
    return n;
}

void CaptureDevice::on_samples(void* self, uint8_t* stream, int length) {
    auto* device = static_cast<CaptureDevice*>(self);
    {
        std::lock_guard lock(device->mutex_);
        device->samples_.insert(device->samples_.end(), stream, stream + length);
    }
    // Notifies after the lock has been released, so the reader does not wake up only to block on
    // the mutex.
    device->arrived_.notify_one();
}

} // namespace host::sdl
