/*
 * Builds the desktop host from the environment: QV_SCALE and QV_GRAB become window settings, SDL's
 * video is started, and an SdlHost is returned whose display and key calls go to a Window and
 * whose audio calls go to an Audio. pump passes on the window's events but empties their keys
 * while a script is given. reset closes capture and playback, then blanks the window. With no
 * usable display, a message goes to stderr and nullptr is returned.
 */
#include "platform/host/sdl/sdl_host.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/host/sdl/sdl_audio.h"
#include "platform/host/sdl/sdl_window.h"

namespace host::sdl {
namespace {

// Upper bound for QV_SCALE; a larger forced scale is a bad setting.
constexpr int kLargestScale = 16;

class SdlHost final : public Host {
  public:
    explicit SdlHost(WindowSettings settings) : window_(settings) {}

    bool set_display(int width, int height) override { return window_.set_display(width, height); }
    void present(const Frame& frame) override { window_.present(frame); }
    Events pump() override {
        Events events;
        window_.take_events(events);
        if (script_given()) events.keys.clear(); // the script is the only keyboard
        return events;
    }

    bool capture_available() override { return audio_.capture_available(); }
    bool playback_available() override { return audio_.playback_available(); }
    bool capture_open(int rate, std::string& error) override {
        return audio_.capture_open(rate, error);
    }
    size_t capture_read(uint8_t* out, size_t max) override { return audio_.capture_read(out, max); }
    bool capture_ended() override { return audio_.capture_ended(); }
    void capture_close() override { audio_.capture_close(); }
    bool playback_open(int rate, std::string& error) override {
        return audio_.playback_open(rate, error);
    }
    void playback_write(const uint8_t* samples, size_t count) override {
        audio_.playback_write(samples, count);
    }
    size_t playback_pending() override { return audio_.playback_pending(); }
    void playback_pause(bool paused) override { audio_.playback_pause(paused); }
    std::chrono::milliseconds playback_latency() override { return audio_.playback_latency(); }
    void playback_close() override { audio_.playback_close(); }

    void reset() override {
        audio_.capture_close();
        audio_.playback_close();
        // A 0 x 0 mode blanks the window rather than destroying it, so the next graphics mode
        // reuses the same window.
        window_.set_display(0, 0);
    }

  private:
    // SDL itself is left running to the end of the process: SDL_Quit would unload the GL
    // driver, whose blocks the leak checker then can no longer tell from ours.
    Window window_;
    Audio audio_;
};

// Unset or empty gives 0, which Window takes as the largest integer scale that fits the desktop.
// "3" gives 3, while "3x", "0" or "17" are reported through bad_setting.
int read_scale() {
    const char* text = std::getenv("QV_SCALE");
    if (!text || !*text) return 0;
    char* end = nullptr;
    long scale = std::strtol(text, &end, 10);
    // A non-empty *end means characters trailed the digits.
    if (*end || scale < 1 || scale > kLargestScale)
        bad_setting(std::string("QV_SCALE: \"") + text + "\" is not a scale from 1 to " +
                    std::to_string(kLargestScale));
    return static_cast<int>(scale);
}

// Unset or empty means grab on; only exactly "0" or "1" is accepted.
bool read_grab() {
    const char* text = std::getenv("QV_GRAB");
    if (!text || !*text) return true;
    if (std::strcmp(text, "0") != 0 && std::strcmp(text, "1") != 0)
        bad_setting(std::string("QV_GRAB: \"") + text + "\" is neither 0 (off) nor 1 (on)");
    return *text == '1';
}

// With no desktop SDL falls back to drivers that draw nowhere and never see a key; those
// are only right when asked for.
bool shows_on_a_desktop(const char* driver) {
    return driver && std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0;
}

void no_display(const char* why) {
    std::fprintf(stderr,
                 "qv8: no display to open a window on (%s).\n"
                 "qv8: start it from your desktop session, set DISPLAY (or WAYLAND_DISPLAY) to a "
                 "running display, or set SDL_VIDEODRIVER=dummy to run without a window.\n",
                 why);
}

} // namespace

std::unique_ptr<Host> start_from_environment() {
    // Read before SDL starts, so a bad setting ends the run before any window exists.
    WindowSettings settings{read_scale(), read_grab()};
    // Ctrl+C in the terminal stays a plain interrupt.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        no_display(SDL_GetError());
        SDL_Quit();
        return nullptr;
    }
    // When SDL_VIDEODRIVER is set, the driver it names is accepted even if it draws nowhere, such
    // as dummy.
    if (!SDL_getenv("SDL_VIDEODRIVER") && !shows_on_a_desktop(SDL_GetCurrentVideoDriver())) {
        no_display("SDL found only drivers that draw nowhere");
        SDL_Quit();
        return nullptr;
    }
    return std::make_unique<SdlHost>(settings);
}

} // namespace host::sdl
