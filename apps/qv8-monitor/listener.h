// What the monitor tells an onlooker (the web page) as it goes. Called on the reception
// thread, so each call must return at once: copy what is needed and do the work elsewhere.
#pragma once
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

namespace monitor {

// A time in UTC as strftime writes it in `format`.
inline std::string utc_text(std::time_t time, const char* format) {
    std::tm utc{};
    gmtime_r(&time, &utc);
    char text[64];
    std::strftime(text, sizeof text, format, &utc);
    return text;
}

struct SavedPicture {
    std::filesystem::path path;
    int lines = 0;
    std::time_t time = 0; // when it was saved
    // Measured on the air, where the monitor measures them.
    std::optional<double> offset_hz;
    std::optional<double> snr_db;
};

class Listener {
  public:
    virtual ~Listener() = default;
    virtual void samples(std::span<const uint8_t> samples) = 0; // every sample read
    // A picture is being received: its audio so far (from just before its first sync).
    virtual void receiving(std::span<const uint8_t> picture, int lines) = 0;
    virtual void saved(const SavedPicture& picture) = 0;
    virtual void listening() = 0; // a picture has ended
};

} // namespace monitor
