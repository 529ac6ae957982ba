// One of the desktop's capture devices by name: the voice driver's input and the monitor's.
// 8-bit unsigned mono at the rate asked; SDL converts from the device. Samples wait in a
// buffer until they are read, so none is dropped however late the reader comes.
#pragma once
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace host::sdl {

// SDL's audio, started on first use; false with SDL's reason when it cannot start.
bool audio_started(std::string& error);

class CaptureDevice {
  public:
    CaptureDevice() = default;
    CaptureDevice(const CaptureDevice&) = delete;
    CaptureDevice& operator=(const CaptureDevice&) = delete;
    ~CaptureDevice();

    // The names --device takes; empty, with error set, when the sound system cannot start.
    static std::vector<std::string> names(std::string& error);

    // Opens the named device (empty: the default) and starts it.
    bool open(const std::string& name, unsigned rate, std::string& error);
    void close();
    // The device went away (or none is open).
    bool lost() const;
    // Up to count samples, waiting at most wait for the first ones.
    size_t read(uint8_t* out, size_t count, std::chrono::milliseconds wait);

  private:
    static void on_samples(void* self, uint8_t* stream, int length);

    uint32_t id_ = 0;
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<uint8_t> samples_; // filled on SDL's audio thread
};

} // namespace host::sdl
