// PC keys by name and by typed character: the one table behind the script tokens and
// the window's key events.
#pragma once
#include <optional>
#include <string_view>

#include "platform/host/host.h"

namespace host::keys {

// What is held with a function key. Each gives the function keys their own scan codes.
enum class Shift { none, shift, ctrl, alt };

// F1..F10 (n = 1..10) as the BIOS reports them with that shift held.
PcKey function_key(int n, Shift shift);

// A script key name ("F1", "ALT+F10", "SHIFT+F3", "CTRL+F2", "ESC", "ENTER", "SPACE",
// "BKSP", "DEL"), any case.
std::optional<PcKey> from_name(std::string_view name);

// A printable ASCII character as typed on a US keyboard: its scan code and itself.
std::optional<PcKey> from_char(char c);

// The keys that type no text and are not function keys.
inline constexpr PcKey kEsc{0x01, 27};
inline constexpr PcKey kEnter{0x1C, 13};
inline constexpr PcKey kBackspace{0x0E, 8};
inline constexpr PcKey kDelete{0x53, 0};

} // namespace host::keys
