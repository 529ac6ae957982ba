#include "platform/host/sdl/sdl_keys.h"

#include "platform/host/keys.h"

namespace host::sdl {
namespace {

keys::Shift shift_of(Uint16 mod) {
    // The BIOS looks at Alt first, then Ctrl, then Shift.
    if (mod & KMOD_ALT) return keys::Shift::alt;
    if (mod & KMOD_CTRL) return keys::Shift::ctrl;
    if (mod & KMOD_SHIFT) return keys::Shift::shift;
    return keys::Shift::none;
}

} // namespace

std::optional<PcKey> pc_key(const SDL_Keysym& key) {
    if (key.sym >= SDLK_F1 && key.sym <= SDLK_F10) {
        if (key.mod & KMOD_GUI) return std::nullopt; // the PC keyboard had no such key
        return keys::function_key(key.sym - SDLK_F1 + 1, shift_of(key.mod));
    }
    switch (key.sym) {
    case SDLK_ESCAPE:
        return keys::kEsc;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return keys::kEnter;
    case SDLK_BACKSPACE:
        return keys::kBackspace;
    case SDLK_DELETE:
        return keys::kDelete;
    default:
        return std::nullopt;
    }
}

} // namespace host::sdl
