// The one key table: script names, typed characters and window keys give the PC keys the
// program's key codes are built from.
#include <gtest/gtest.h>

#include <SDL2/SDL_keycode.h>

#include "platform/host/keys.h"

namespace {

struct Expected {
    const char* what;
    uint8_t scan;
    uint8_t ch;
};

void expect_key(std::optional<host::PcKey> got, const Expected& want) {
    ASSERT_TRUE(got.has_value()) << want.what;
    EXPECT_EQ(got->scan, want.scan) << want.what;
    EXPECT_EQ(got->ch, want.ch) << want.what;
}

TEST(HostKeys, ScriptNames) {
    const Expected table[] = {
        {"F1", 0x3B, 0},     {"F10", 0x44, 0},     {"f5", 0x3F, 0},   {"ALT+F1", 0x68, 0},
        {"ALT+F6", 0x6D, 0}, {"alt+f10", 0x71, 0}, {"ESC", 0x01, 27}, {"ENTER", 0x1C, 13},
        {"SPACE", 0x39, 32}, {"BKSP", 0x0E, 8},    {"DEL", 0x53, 0},
    };
    for (const Expected& e : table)
        expect_key(host::keys::from_name(e.what), e);
    for (const char* bad : {"F11", "F0", "ALT+ESC", "ALT+", "ESCAPE", "", "F1 "})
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
    for (char bad : {'\0', '\t', '\n', '\x7f', '\xe9'})
        EXPECT_FALSE(host::keys::from_char(bad)) << int(bad);
}

TEST(HostKeys, EveryPrintableCharacterHasAKey) {
    for (char c = 32; c < 127; ++c) {
        auto key = host::keys::from_char(c);
        ASSERT_TRUE(key) << c;
        EXPECT_EQ(key->ch, static_cast<uint8_t>(c));
    }
}

TEST(HostKeys, WindowKeys) {
    struct Case {
        SDL_Keycode sym;
        bool alt;
        Expected want;
    };
    const Case table[] = {
        {SDLK_F1, false, {"F1", 0x3B, 0}},
        {SDLK_F10, false, {"F10", 0x44, 0}},
        {SDLK_F1, true, {"Alt+F1", 0x68, 0}},
        {SDLK_F6, true, {"Alt+F6", 0x6D, 0}},
        {SDLK_ESCAPE, false, {"Esc", 0x01, 27}},
        {SDLK_ESCAPE, true, {"Alt+Esc", 0x01, 27}},
        {SDLK_RETURN, false, {"Enter", 0x1C, 13}},
        {SDLK_KP_ENTER, false, {"keypad Enter", 0x1C, 13}},
        {SDLK_BACKSPACE, false, {"Backspace", 0x0E, 8}},
        {SDLK_DELETE, false, {"Delete", 0x53, 0}},
    };
    for (const Case& c : table)
        expect_key(host::keys::from_sdl(c.sym, c.alt), c.want);
    // Keys that type text arrive as text only, never twice.
    for (SDL_Keycode text_key : {SDLK_SPACE, SDLK_a, SDLK_1, SDLK_HASH, SDLK_UNKNOWN})
        EXPECT_FALSE(host::keys::from_sdl(text_key, false)) << text_key;
    EXPECT_FALSE(host::keys::from_sdl(SDLK_F11, false));
}

} // namespace
