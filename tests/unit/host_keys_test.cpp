// The one key table: script names, typed characters and window keys give the PC keys the
// program's key codes are built from.
#include <gtest/gtest.h>

#include <SDL2/SDL_keycode.h>

#include "platform/host/keys.h"
#include "platform/host/sdl/sdl_keys.h"

namespace {

// ch is 0 for keys that type no character.
struct Expected {
    const char* what;
    uint8_t scan;
    uint8_t ch;
};

// An ASSERT failure here leaves only this helper, so the caller goes on to its next table row.
void expect_key(std::optional<host::PcKey> got, const Expected& want) {
    ASSERT_TRUE(got.has_value()) << want.what;
    EXPECT_EQ(got->scan, want.scan) << want.what;
    EXPECT_EQ(got->ch, want.ch) << want.what;
}

TEST(HostKeys, ScriptNames) {
    const Expected table[] = {
        {"F1", 0x3B, 0},        {"F10", 0x44, 0},     {"f5", 0x3F, 0},       {"ALT+F1", 0x68, 0},
        {"ALT+F6", 0x6D, 0},    {"alt+f10", 0x71, 0}, {"ESC", 0x01, 27},     {"ENTER", 0x1C, 13},
        {"SPACE", 0x39, 32},    {"BKSP", 0x0E, 8},    {"DEL", 0x53, 0},      {"SHIFT+F1", 0x54, 0},
        {"shift+F10", 0x5D, 0}, {"CTRL+F1", 0x5E, 0}, {"Ctrl+F10", 0x67, 0},
    };
    for (const Expected& e : table)
        expect_key(host::keys::from_name(e.what), e);
    // A trailing space, a leading zero, two modifiers, or a modifier on a key other than a
    // function key are all refused.
    for (const char* bad :
         {"F11", "F0", "F01", "ALT+ESC", "ALT+", "ESCAPE", "", "F1 ", "SHIFT+A", "CTRL+ALT+F1"})
        EXPECT_FALSE(host::keys::from_name(bad)) << bad;
}

TEST(HostKeys, TypedCharactersCarryTheirKeysScanCode) {
    const Expected table[] = {
        {"1", 0x02, '1'},  {"!", 0x02, '!'}, {"0", 0x0B, '0'},   {"-", 0x0C, '-'}, {"+", 0x0D, '+'},
        {"q", 0x10, 'q'},  {"P", 0x19, 'P'}, {"{", 0x1A, '{'},   {"a", 0x1E, 'a'}, {"L", 0x26, 'L'},
        {"\"", 0x28, '"'}, {"~", 0x29, '~'}, {"\\", 0x2B, '\\'}, {"z", 0x2C, 'z'}, {"M", 0x32, 'M'},
        {"?", 0x35, '?'},  {"#", 0x04, '#'}, {"@", 0x03, '@'},   {" ", 0x39, ' '},
    };
    for (const Expected& e : table)
        expect_key(host::keys::from_char(e.what[0]), e);
    // NUL, tab, newline, DEL and a byte above 127 have no key.
    for (char bad : {'\0', '\t', '\n', '\x7f', '\xe9'})
        EXPECT_FALSE(host::keys::from_char(bad)) << int(bad);
}

TEST(HostKeys, EveryPrintableCharacterHasAKey) {
    // Each character from 32 to 126 must come back with ch equal to itself.
    for (char c = 32; c < 127; ++c) {
        auto key = host::keys::from_char(c);
        ASSERT_TRUE(key) << c;
        EXPECT_EQ(key->ch, static_cast<uint8_t>(c));
    }
}

// The PC gives each shift of a function key codes of its own, which no menu takes for the
// plain key; the Windows key did not exist there.
TEST(HostKeys, WindowKeys) {
    struct Case {
        SDL_Keycode sym;
        Uint16 mod;
        Expected want;
    };
    // Ctrl+Alt+F4 gives 0x6B, which is Alt+F4 (0x68 + 3), so Alt outranks Ctrl. Ctrl+Shift+F2
    // gives 0x5F, which is Ctrl+F2, so Ctrl outranks Shift. Num Lock changes nothing, and Alt+Esc
    // stays a plain Esc.
    const Case table[] = {
        {SDLK_F1, KMOD_NONE, {"F1", 0x3B, 0}},
        {SDLK_F10, KMOD_NUM, {"F10 with Num Lock", 0x44, 0}},
        {SDLK_F1, KMOD_LALT, {"Alt+F1", 0x68, 0}},
        {SDLK_F6, KMOD_RALT, {"Alt+F6", 0x6D, 0}},
        {SDLK_F4, KMOD_LALT | KMOD_LCTRL, {"Ctrl+Alt+F4", 0x6B, 0}},
        {SDLK_F1, KMOD_LSHIFT, {"Shift+F1", 0x54, 0}},
        {SDLK_F10, KMOD_RSHIFT, {"Shift+F10", 0x5D, 0}},
        {SDLK_F1, KMOD_LCTRL, {"Ctrl+F1", 0x5E, 0}},
        {SDLK_F2, KMOD_LCTRL | KMOD_LSHIFT, {"Ctrl+Shift+F2", 0x5F, 0}},
        {SDLK_ESCAPE, KMOD_NONE, {"Esc", 0x01, 27}},
        {SDLK_ESCAPE, KMOD_LALT, {"Alt+Esc", 0x01, 27}},
        {SDLK_RETURN, KMOD_NONE, {"Enter", 0x1C, 13}},
        {SDLK_KP_ENTER, KMOD_NONE, {"keypad Enter", 0x1C, 13}},
        {SDLK_BACKSPACE, KMOD_NONE, {"Backspace", 0x0E, 8}},
        {SDLK_DELETE, KMOD_NONE, {"Delete", 0x53, 0}},
    };
    auto pc_key = [](SDL_Keycode sym, Uint16 mod) {
        // Only sym and mod are set; every other field of the key stays zero.
        SDL_Keysym key{};
        key.sym = sym;
        key.mod = mod;
        return host::sdl::pc_key(key);
    };
    for (const Case& c : table)
        expect_key(pc_key(c.sym, c.mod), c.want);
    // Keys that type text arrive as text only, never twice.
    for (SDL_Keycode text_key : {SDLK_SPACE, SDLK_a, SDLK_1, SDLK_HASH, SDLK_UNKNOWN})
        EXPECT_FALSE(pc_key(text_key, KMOD_NONE)) << text_key;
    // F11 has no PC key, and a function key held with the Windows key gives nothing at all.
    EXPECT_FALSE(pc_key(SDLK_F11, KMOD_NONE));
    EXPECT_FALSE(pc_key(SDLK_F1, KMOD_LGUI));
}

} // namespace
