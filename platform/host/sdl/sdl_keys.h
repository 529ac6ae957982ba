// SDL key events as PC keys.
#pragma once
#include <SDL_keyboard.h>

#include <optional>

#include "platform/host/host.h"

namespace host::sdl {

// A key-down that types no text: function keys (with Shift, Ctrl or Alt, each with its
// own PC codes; with the Windows key none), Esc, Enter, Backspace, Delete. Printable keys,
// Space among them, arrive as text and are not mapped here.
std::optional<PcKey> pc_key(const SDL_Keysym& key);

} // namespace host::sdl
