// The desktop side of the host: one SDL window showing the screen, and its events.
#pragma once
#include <deque>

#include "platform/host/host.h"

namespace host::sdl {

// Shows the window for a width x height mode, opening or resizing it. scale 0: pick the
// largest integer scale that fits the desktop. False (with a message on stderr) when no
// window can be had.
bool show_mode(int width, int height, int scale);
void hide(); // text mode: the window is hidden until the next graphics mode
bool visible();

// Takes the pending window events: typed keys are appended (unless ignore_keys).
struct Events {
    bool quit = false;   // the operator closed the window
    bool redraw = false; // the window was uncovered or resized
};
Events pump_events(std::deque<PcKey>& keys, bool ignore_keys);

// Draws the screen into the window, scaled to fit with nearest neighbour.
void present(const Screen& s);

void shutdown();

} // namespace host::sdl
