#include "platform/host/keys.h"
#include "platform/ascii.h"

#include <SDL_keycode.h>

#include <cstdint>
#include <string>

namespace host::keys {
namespace {

struct NamedKey {
    const char* name; // script token; nullptr for window-only aliases
    int sdl_keycode;  // 0: the key types text and arrives as a character
    bool alt;
    PcKey key;
};

constexpr NamedKey kNamedKeys[] = {
    {"F1", SDLK_F1, false, {0x3B, 0}},
    {"F2", SDLK_F2, false, {0x3C, 0}},
    {"F3", SDLK_F3, false, {0x3D, 0}},
    {"F4", SDLK_F4, false, {0x3E, 0}},
    {"F5", SDLK_F5, false, {0x3F, 0}},
    {"F6", SDLK_F6, false, {0x40, 0}},
    {"F7", SDLK_F7, false, {0x41, 0}},
    {"F8", SDLK_F8, false, {0x42, 0}},
    {"F9", SDLK_F9, false, {0x43, 0}},
    {"F10", SDLK_F10, false, {0x44, 0}},
    {"ALT+F1", SDLK_F1, true, {0x68, 0}},
    {"ALT+F2", SDLK_F2, true, {0x69, 0}},
    {"ALT+F3", SDLK_F3, true, {0x6A, 0}},
    {"ALT+F4", SDLK_F4, true, {0x6B, 0}},
    {"ALT+F5", SDLK_F5, true, {0x6C, 0}},
    {"ALT+F6", SDLK_F6, true, {0x6D, 0}},
    {"ALT+F7", SDLK_F7, true, {0x6E, 0}},
    {"ALT+F8", SDLK_F8, true, {0x6F, 0}},
    {"ALT+F9", SDLK_F9, true, {0x70, 0}},
    {"ALT+F10", SDLK_F10, true, {0x71, 0}},
    {"ESC", SDLK_ESCAPE, false, {0x01, 27}},
    {"ENTER", SDLK_RETURN, false, {0x1C, 13}},
    {nullptr, SDLK_KP_ENTER, false, {0x1C, 13}},
    {"BKSP", SDLK_BACKSPACE, false, {0x0E, 8}},
    {"DEL", SDLK_DELETE, false, {0x53, 0}},
    {"SPACE", 0, false, {0x39, 32}},
};

// The printable keys of a US keyboard, row by row: each row's first key has the scan code
// given, the next ones count up. Shifted characters share their key's scan code.
struct KeyRow {
    uint8_t first_scan;
    const char* plain;
    const char* shifted;
};

constexpr KeyRow kKeyRows[] = {
    {0x02, "1234567890-=", "!@#$%^&*()_+"},
    {0x10, "qwertyuiop[]", "QWERTYUIOP{}"},
    {0x1E, "asdfghjkl;'`", "ASDFGHJKL:\"~"},
    {0x2B, "\\zxcvbnm,./", "|ZXCVBNM<>?"},
    {0x39, " ", " "},
};

} // namespace

std::optional<PcKey> from_name(std::string_view name) {
    for (const NamedKey& k : kNamedKeys)
        if (k.name && platform::same_ignoring_case(name, k.name)) return k.key;
    return std::nullopt;
}

std::optional<PcKey> from_char(char c) {
    if (c == '\0') return std::nullopt;
    for (const KeyRow& row : kKeyRows)
        for (const char* keys : {row.plain, row.shifted}) {
            const char* at =
                std::char_traits<char>::find(keys, std::char_traits<char>::length(keys), c);
            if (at)
                return PcKey{static_cast<uint8_t>(row.first_scan + (at - keys)),
                             static_cast<uint8_t>(c)};
        }
    return std::nullopt;
}

std::optional<PcKey> from_sdl(int sdl_keycode, bool alt) {
    auto find = [sdl_keycode](bool with_alt) -> std::optional<PcKey> {
        for (const NamedKey& k : kNamedKeys)
            if (k.sdl_keycode != 0 && k.sdl_keycode == sdl_keycode && k.alt == with_alt)
                return k.key;
        return std::nullopt;
    };
    // Alt only changes the function keys; Alt+Esc is still Esc.
    if (auto key = find(alt)) return key;
    return alt ? find(false) : std::nullopt;
}

} // namespace host::keys
