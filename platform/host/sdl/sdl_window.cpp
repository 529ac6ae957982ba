#include "platform/host/sdl/sdl_window.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "platform/host/keys.h"
#include "platform/host/sdl/sdl_keys.h"

namespace host::sdl {
namespace {

void report(const char* what) {
    std::fprintf(stderr, "qv8: %s: %s\n", what, SDL_GetError());
}

// The window's scale for a width x height mode: the forced one, or the largest integer
// scale that leaves room for the panel and the window frame. A forced scale is cut down to
// what the desktop holds: the window manager would cut the window down, not the picture.
int scale_for(int forced, int width, int height) {
    SDL_DisplayMode desktop;
    if (SDL_GetDesktopDisplayMode(0, &desktop) != 0) return std::max(forced, 1);
    const int fits = forced > 0 ? std::min({forced, desktop.w / width, desktop.h / height})
                                : std::min(desktop.w * 9 / 10 / width, desktop.h * 9 / 10 / height);
    return std::max(fits, 1);
}

// Integer scale when the window holds at least one whole copy, else the largest fit;
// either way keeping the aspect and centred.
SDL_Rect placement(SDL_Renderer* renderer, int width, int height) {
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

void add_text_keys(const char* text, std::vector<PcKey>& keys) {
    // Only plain ASCII has a PC key; other characters are dropped.
    for (const char* c = text; *c; ++c)
        if (auto key = keys::from_char(*c)) keys.push_back(*key);
}

bool needs_redraw(Uint8 window_event) {
    return window_event == SDL_WINDOWEVENT_EXPOSED || window_event == SDL_WINDOWEVENT_SHOWN ||
           window_event == SDL_WINDOWEVENT_SIZE_CHANGED || window_event == SDL_WINDOWEVENT_RESIZED;
}

} // namespace

Window::~Window() {
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
}

bool Window::create(int width, int height) {
    const int s = scale_for(settings_.scale, width, height);
    window_ = SDL_CreateWindow("qv8", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width * s,
                               height * s, SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
    if (!window_) {
        report("cannot open a window");
        return false;
    }
    renderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer_) {
        report("cannot draw into the window");
        SDL_DestroyWindow(window_);
        window_ = nullptr;
        return false;
    }
    sized_width_ = width;
    sized_height_ = height;
    SDL_StartTextInput();
    return true;
}

bool Window::set_display(int width, int height) {
    mode_width_ = width;
    mode_height_ = height;
    if (width == 0) {
        // Text mode blanks the window rather than hiding it: a window unmapped and mapped
        // again at once can be lost between SDL and the window manager, and the next
        // graphics mode (or the end of the run) follows at once.
        if (shown_) draw();
        return true;
    }
    return window_ || create(width, height);
}

bool Window::make_texture(int width, int height) {
    if (texture_ && texture_width_ == width && texture_height_ == height) return true;
    if (texture_) SDL_DestroyTexture(texture_);
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                 width, height);
    texture_width_ = texture_ ? width : 0;
    texture_height_ = texture_ ? height : 0;
    if (!texture_) report("cannot draw into the window");
    return texture_ != nullptr;
}

void Window::upload(const Frame& f) {
    std::array<uint32_t, 256> colours;
    for (int i = 0; i < 256; ++i) {
        auto [r, g, b] = (*f.dac)[i];
        colours[i] = 0xFF000000u | uint32_t{dac_to_8bit(r)} << 16 | uint32_t{dac_to_8bit(g)} << 8 |
                     dac_to_8bit(b);
    }
    void* out = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture_, nullptr, &out, &pitch) != 0) return;
    for (int y = 0; y < f.height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(out) +
                                                static_cast<size_t>(y) * pitch);
        const uint8_t* in = f.pixels + static_cast<size_t>(y) * f.width;
        for (int x = 0; x < f.width; ++x)
            row[x] = colours[in[x]];
    }
    SDL_UnlockTexture(texture_);
}

// Draws the last frame at the window's size as it is now; text mode shows nothing.
void Window::draw() {
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    if (texture_ && mode_width_ != 0) {
        SDL_Rect where = placement(renderer_, texture_width_, texture_height_);
        SDL_RenderCopy(renderer_, texture_, nullptr, &where);
    }
    SDL_RenderPresent(renderer_);
}

// A new mode gets a window of its own size, centred again.
void Window::size_for_mode() {
    if (sized_width_ == mode_width_ && sized_height_ == mode_height_) return;
    const int s = scale_for(settings_.scale, mode_width_, mode_height_);
    SDL_SetWindowSize(window_, mode_width_ * s, mode_height_ * s);
    SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    sized_width_ = mode_width_;
    sized_height_ = mode_height_;
}

void Window::present(const Frame& frame) {
    if (!window_ || frame.width != mode_width_ || frame.height != mode_height_) return;
    if (frame.width != 0) {
        if (!make_texture(frame.width, frame.height)) return;
        size_for_mode();
        upload(frame);
    }
    draw();
    if (shown_) return;
    SDL_ShowWindow(window_);
    SDL_RaiseWindow(window_);
    shown_ = true;
    draw(); // the expose event that follows the map draws it again at its final size
}

void Window::set_grab(bool on) {
    if (settings_.grab && window_) SDL_SetWindowKeyboardGrab(window_, on ? SDL_TRUE : SDL_FALSE);
}

void Window::take_events(Events& events) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
        case SDL_QUIT:
            events.closed = true;
            break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) events.closed = true;
            if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) set_grab(true);
            if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) set_grab(false);
            if (needs_redraw(event.window.event) && shown_) draw();
            break;
        case SDL_TEXTINPUT:
            add_text_keys(event.text.text, events.keys);
            break;
        case SDL_KEYDOWN:
            if (auto key = pc_key(event.key.keysym)) events.keys.push_back(*key);
            break;
        default:
            break;
        }
    }
}

} // namespace host::sdl
