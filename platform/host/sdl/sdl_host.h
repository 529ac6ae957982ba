// The desktop host: one SDL window showing the adapter's frames, its keys, and the
// desktop's default capture and playback devices.
#pragma once
#include <memory>

#include "platform/host/host.h"

namespace host::sdl {

// Starts SDL's video on the desktop, with QV_SCALE and QV_GRAB read. No display to show a
// window on (and SDL_VIDEODRIVER not asking for none): a message on stderr saying what to
// do, and nullptr. A bad setting ends the program with exit status 2.
std::unique_ptr<Host> start_from_environment();

} // namespace host::sdl
