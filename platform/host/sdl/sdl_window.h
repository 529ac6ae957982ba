// The window that shows the adapter's frames, and its events.
#pragma once
#include <SDL.h>

#include "platform/host/host.h"

namespace host::sdl {

struct WindowSettings {
    int scale = 0;    // 0: the largest integer scale that fits the desktop
    bool grab = true; // take the whole keyboard while focused
};

class Window {
  public:
    explicit Window(WindowSettings settings) : settings_(settings) {}
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;
    ~Window();

    // Makes ready a (hidden) window for a width x height mode; 0 x 0 blanks it. False, with
    // a message on stderr, when no window can be had.
    bool set_display(int width, int height);
    // Sizes the window for the frame's mode, draws the frame and shows the window.
    void present(const Frame& frame);
    // Takes the pending window events; keys are appended to events.keys.
    void take_events(Events& events);

  private:
    bool create(int width, int height);
    bool make_texture(int width, int height);
    void upload(const Frame& frame);
    void draw();
    void size_for_mode();
    void set_grab(bool on);

    WindowSettings settings_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    int texture_width_ = 0, texture_height_ = 0;
    int mode_width_ = 0, mode_height_ = 0;   // the mode set; 0: text mode
    int sized_width_ = 0, sized_height_ = 0; // the mode the window was last sized for
    bool shown_ = false;
};

} // namespace host::sdl
