#include "platform/host/sdl_window.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "platform/host/keys.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace host::sdl {
namespace {

SDL_Window* window = nullptr;
SDL_Renderer* renderer = nullptr;
SDL_Texture* texture = nullptr;
int texture_width = 0;
int texture_height = 0;
bool video_ready = false;
bool video_tried = false; // a failure is reported once, not retried

// SDL's desktop bus use (input methods) leaves blocks behind at exit that no SDL call
// frees; the leak checker of sanitizer builds is told they are not ours.
struct SdlAllocations {
#if defined(__SANITIZE_ADDRESS__)
    SdlAllocations() {
        __lsan_disable();
    }
    ~SdlAllocations() {
        __lsan_enable();
    }
#else
    SdlAllocations() {}
    ~SdlAllocations() {}
#endif
    SdlAllocations(const SdlAllocations&) = delete;
    SdlAllocations& operator=(const SdlAllocations&) = delete;
};

// With no desktop SDL falls back to drivers that draw nowhere and never see a key; those
// are only right when asked for.
bool shows_on_a_desktop(const char* driver) {
    return driver && std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0;
}

bool start_video() {
    if (video_tried) return video_ready;
    video_tried = true;
    SdlAllocations sdl_own;
    // Ctrl+C in the terminal stays a plain interrupt.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "qv8: cannot open a window: %s\n", SDL_GetError());
        return false;
    }
    if (!SDL_getenv("SDL_VIDEODRIVER") && !shows_on_a_desktop(SDL_GetCurrentVideoDriver())) {
        std::fprintf(stderr,
                     "qv8: no display to open a window on (set DISPLAY, or SDL_VIDEODRIVER=dummy "
                     "to run without one)\n");
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    video_ready = true;
    return true;
}

int fitting_scale(int width, int height) {
    SDL_DisplayMode desktop;
    if (SDL_GetDesktopDisplayMode(0, &desktop) != 0) return 1;
    // Leave room for the panel and the window frame.
    int scale = std::min(desktop.w * 9 / 10 / width, desktop.h * 9 / 10 / height);
    return std::max(scale, 1);
}

bool make_renderer() {
    renderer = SDL_CreateRenderer(window, -1, 0);
    if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (renderer) return true;
    std::fprintf(stderr, "qv8: cannot draw into the window: %s\n", SDL_GetError());
    return false;
}

bool make_texture(int width, int height) {
    if (texture && texture_width == width && texture_height == height) return true;
    if (texture) SDL_DestroyTexture(texture);
    texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                width, height);
    texture_width = texture ? width : 0;
    texture_height = texture ? height : 0;
    if (texture) return true;
    std::fprintf(stderr, "qv8: cannot draw into the window: %s\n", SDL_GetError());
    return false;
}

// Integer scale when the window holds at least one whole copy, else the largest fit;
// either way keeping the aspect and centred.
SDL_Rect placement(int width, int height) {
    int out_w = width, out_h = height;
    SDL_GetRendererOutputSize(renderer, &out_w, &out_h);
    int scale = std::min(out_w / width, out_h / height);
    int w = width * scale, h = height * scale;
    if (scale < 1) {
        bool width_limits = static_cast<long>(out_w) * height <= static_cast<long>(out_h) * width;
        w = width_limits ? out_w : out_h * width / height;
        h = width_limits ? out_w * height / width : out_h;
    }
    return SDL_Rect{(out_w - w) / 2, (out_h - h) / 2, w, h};
}

void destroy() {
    if (texture) SDL_DestroyTexture(texture);
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
    texture = nullptr;
    renderer = nullptr;
    window = nullptr;
    texture_width = texture_height = 0;
}

void add_text_keys(const char* text, std::deque<PcKey>& keys) {
    // Only plain ASCII has a PC key; other characters are dropped.
    for (const char* c = text; *c; ++c)
        if (auto key = keys::from_char(*c)) keys.push_back(*key);
}

} // namespace

bool show_mode(int width, int height, int scale) {
    if (!start_video()) return false;
    SdlAllocations sdl_own;
    int s = scale > 0 ? scale : fitting_scale(width, height);
    if (!window) {
        window = SDL_CreateWindow("qv8", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width * s,
                                  height * s, SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
        if (!window) {
            std::fprintf(stderr, "qv8: cannot open a window: %s\n", SDL_GetError());
            return false;
        }
        if (!make_renderer()) {
            destroy();
            return false;
        }
        SDL_StartTextInput();
    } else if (width != texture_width || height != texture_height) {
        SDL_SetWindowSize(window, width * s, height * s);
        SDL_SetWindowPosition(window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    }
    if (!make_texture(width, height)) {
        destroy();
        return false;
    }
    SDL_ShowWindow(window);
    SDL_RaiseWindow(window);
    return true;
}

// Text mode hides the window rather than closing it: the next graphics mode shows the
// same window again (an X window id stays valid for the whole run).
void hide() {
    if (window) SDL_HideWindow(window);
}

bool visible() {
    return window && (SDL_GetWindowFlags(window) & SDL_WINDOW_SHOWN);
}

Events pump_events(std::deque<PcKey>& keys, bool ignore_keys) {
    Events seen;
    if (!video_ready) return seen;
    SdlAllocations sdl_own;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_QUIT ||
            (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE)) {
            seen.quit = true;
        } else if (event.type == SDL_WINDOWEVENT) {
            seen.redraw = true;
        } else if (ignore_keys) {
            continue;
        } else if (event.type == SDL_TEXTINPUT) {
            add_text_keys(event.text.text, keys);
        } else if (event.type == SDL_KEYDOWN) {
            if (auto key =
                    keys::from_sdl(event.key.keysym.sym, (event.key.keysym.mod & KMOD_ALT) != 0))
                keys.push_back(*key);
        }
    }
    return seen;
}

void present(const Screen& s) {
    if (!window || s.width != texture_width || s.height != texture_height) return;
    SdlAllocations sdl_own;
    std::array<uint32_t, 256> colours;
    for (int i = 0; i < 256; ++i) {
        auto [r, g, b] = s.dac[i];
        colours[i] = 0xFF000000u | uint32_t{dac_to_8bit(r)} << 16 | uint32_t{dac_to_8bit(g)} << 8 |
                     dac_to_8bit(b);
    }
    void* out = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture, nullptr, &out, &pitch) != 0) return;
    for (int y = 0; y < s.height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(out) +
                                                static_cast<size_t>(y) * pitch);
        const uint8_t* in = s.pixels.data() + static_cast<size_t>(y) * s.width;
        for (int x = 0; x < s.width; ++x)
            row[x] = colours[in[x]];
    }
    SDL_UnlockTexture(texture);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_Rect where = placement(s.width, s.height);
    SDL_RenderCopy(renderer, texture, nullptr, &where);
    SDL_RenderPresent(renderer);
}

void shutdown() {
    destroy();
    // The whole of SDL, audio too: the program is ending, and only SDL_Quit lets go of
    // the desktop bus connection.
    if (video_ready) SDL_Quit();
    video_ready = false;
    video_tried = false;
}

} // namespace host::sdl
