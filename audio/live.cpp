/*
 * Wraps an SDL capture device as a Source whose every read first checks for a lost device. On a
 * loss, keep_device closes the device and reports it once. Later reads either sleep for a short
 * wait or, once the retry time has passed, try to reopen it, reporting success or scheduling the
 * next try. open returns null when the first open fails.
 */
#include "audio/live.h"

#include <chrono>
#include <thread>

#include "platform/host/sdl/sdl_capture.h"

namespace live {

namespace {

constexpr auto retry_interval = std::chrono::seconds(3);
constexpr auto longest_wait = std::chrono::milliseconds(100);

class DeviceSource : public audio_input::Source {
  public:
    DeviceSource(std::string device, unsigned rate, void (*report)(const std::string&))
        : device_(std::move(device)), report_(report) {
        rate_ = rate;
    }

    bool open(std::string& error) { return capture_.open(device_, rate_, error); }

    size_t read(uint8_t* out, size_t count) override {
        keep_device();
        return capture_.read(out, count, longest_wait);
    }

  private:
    // A device that went away is reported once and reopened every few seconds.
    void keep_device() {
        if (!capture_.lost()) return;
        const auto now = std::chrono::steady_clock::now();
        // given_up_ makes the close and the report happen once per loss. It is cleared on a
        // successful reopen, so a later loss is reported again.
        if (!given_up_) {
            capture_.close();
            given_up_ = true;
            report_("the sound input was lost; trying again every few seconds");
            retry_at_ = now + retry_interval;
        }
        if (now < retry_at_) {
            // Sleeping here keeps a caller's read loop from spinning while it waits for the retry
            // time.
            std::this_thread::sleep_for(longest_wait);
            return;
        }
        std::string error;
        if (open(error)) {
            given_up_ = false;
            report_("the sound input is back");
        } else {
            // The next try counts from this attempt: a failed reopen at 3 s schedules the
            // following one at 6 s.
            retry_at_ = now + retry_interval;
        }
    }

    std::string device_;
    void (*report_)(const std::string&);
    host::sdl::CaptureDevice capture_;
    bool given_up_ = false;
    std::chrono::steady_clock::time_point retry_at_{};
};

} // namespace

std::vector<std::string> device_names(std::string& error) {
    return host::sdl::CaptureDevice::names(error);
}

std::unique_ptr<audio_input::Source> open(const std::string& device, unsigned rate,
                                          void (*report)(const std::string&), std::string& error) {
    auto source = std::make_unique<DeviceSource>(device, rate, report);
    if (!source->open(error)) return nullptr;
    return source;
}

} // namespace live
