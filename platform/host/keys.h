// PC keys by name, by typed character and by SDL key: the one table behind the script
// tokens and the window's key events.
#pragma once
#include <optional>
#include <string_view>

#include "platform/host/host.h"

namespace host::keys {

// A script key name ("F1", "ALT+F10", "ESC", "ENTER", "SPACE", "BKSP", "DEL"), any case.
std::optional<PcKey> from_name(std::string_view name);

// A printable ASCII character as typed on a US keyboard: its scan code and itself.
std::optional<PcKey> from_char(char c);

// A key-down that types no text (function keys, Esc, Enter, Backspace, Delete).
// Printable keys, Space among them, arrive as text and are not mapped here.
std::optional<PcKey> from_sdl(int sdl_keycode, bool alt);

} // namespace host::keys
