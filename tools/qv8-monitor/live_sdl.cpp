/*
 * Supplies live sound-card input as an audio_input::Source through SDL. open asks for mono
 * unsigned 8-bit capture at the chosen rate. SDL's audio thread appends each chunk to a shared
 * buffer under a mutex and signals. read, on the caller's thread, waits at most 100 ms and takes
 * what has arrived. Each read first checks the device; one that has stopped is closed, reported,
 * and reopened no sooner than every three seconds.
 */
#include <SDL.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "tools/qv8-monitor/live.h"

namespace live {

namespace {

constexpr auto retry_interval = std::chrono::seconds(3);
constexpr auto longest_wait = std::chrono::milliseconds(100);

bool audio_started(std::string& error) {
    // SDL audio is started on first use; later calls see it already running.
    if (SDL_WasInit(SDL_INIT_AUDIO) || SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) return true;
    error = SDL_GetError();
    return false;
}

class DeviceSource : public audio_input::Source {
  public:
    DeviceSource(std::string device, unsigned rate, void (*report)(const std::string&))
        : device_(std::move(device)), report_(report) {
        // rate_ is not declared in this class, so it is set in the body rather than in the
        // initializer list.
        rate_ = rate;
    }
    ~DeviceSource() override {
        if (id_ != 0) SDL_CloseAudioDevice(id_);
    }

    bool open(std::string& error) {
        SDL_AudioSpec want{};
        want.freq = int(rate_);
        want.format = AUDIO_U8;
        want.channels = 1;
        want.samples = 512;
        want.callback = on_samples;
        want.userdata = this;
        // An empty device name passes nullptr, which asks SDL for its default device. The 1 asks
        // for capture, and allowing no changes makes SDL deliver the requested format.
        id_ = SDL_OpenAudioDevice(device_.empty() ? nullptr : device_.c_str(), 1, &want, nullptr, 0);
        if (id_ == 0) {
            error = SDL_GetError();
            return false;
        }
        // Devices open paused; this starts the callback.
        SDL_PauseAudioDevice(id_, 0);
        return true;
    }

    size_t read(uint8_t* out, size_t count) override {
        keep_device();
        std::unique_lock lock(mutex_);
        // After 100 ms with nothing buffered this goes on and returns 0, so callers must accept
        // empty reads. Samples beyond count stay for the next read.
        arrived_.wait_for(lock, longest_wait, [this] { return !samples_.empty(); });
        const size_t n = std::min(count, samples_.size());
        std::copy(samples_.begin(), samples_.begin() + long(n), out);
        samples_.erase(samples_.begin(), samples_.begin() + long(n));
        return n;
    }

  private:
    // Runs on SDL's audio thread. The lock covers only the append, and the reader is woken after
    // it is released.
    static void on_samples(void* self, Uint8* stream, int length) {
        auto* s = static_cast<DeviceSource*>(self);
        {
            std::lock_guard lock(s->mutex_);
            s->samples_.insert(s->samples_.end(), stream, stream + length);
        }
        s->arrived_.notify_one();
    }

    // A device that went away is reported once and reopened every few seconds.
    void keep_device() {
        // A device that is open and not stopped needs nothing.
        if (id_ != 0 && SDL_GetAudioDeviceStatus(id_) != SDL_AUDIO_STOPPED) return;
        const auto now = std::chrono::steady_clock::now();
        if (id_ != 0) {
            SDL_CloseAudioDevice(id_);
            id_ = 0;
            report_("the sound input was lost; trying again every few seconds");
            retry_at_ = now + retry_interval;
        }
        // While waiting for a retry it sleeps the longest wait, so read returns only what is
        // already buffered instead of spinning.
        if (now < retry_at_) {
            std::this_thread::sleep_for(longest_wait);
            return;
        }
        std::string error;
        // A failed attempt pushes the next one three seconds later; a success is reported once.
        if (open(error))
            report_("the sound input is back");
        else
            retry_at_ = now + retry_interval;
    }

    std::string device_;
    void (*report_)(const std::string&);
    SDL_AudioDeviceID id_ = 0;
    std::chrono::steady_clock::time_point retry_at_{};
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<uint8_t> samples_;
};

} // namespace

std::vector<std::string> device_names(std::string& error) {
    std::vector<std::string> names;
    if (!audio_started(error)) return names;
    // The 1 lists capture devices; entries without a name are left out.
    for (int i = 0; i < SDL_GetNumAudioDevices(1); ++i)
        if (const char* name = SDL_GetAudioDeviceName(i, 1)) names.push_back(name);
    return names;
}

std::unique_ptr<audio_input::Source> open(const std::string& device, unsigned rate,
                                          void (*report)(const std::string&),
                                          std::string& error) {
    if (!audio_started(error)) return nullptr;
    auto source = std::make_unique<DeviceSource>(device, rate, report);
    // On failure the source is destroyed and nullptr is returned with error set.
    if (!source->open(error)) return nullptr;
    return source;
}

} // namespace live
