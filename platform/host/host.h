// The host: the one layer that talks to the desktop (SDL2) or, in tests, to memory.
// Everything above it (graphics, adapter, keyboard, sound kit) goes through here.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace host {

// What the adapter shows: the current mode's indexed framebuffer and the DAC.
// width == 0 means text mode (no window).
struct Screen {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;                   // width * height palette entries, row by row
    std::array<std::array<uint8_t, 3>, 256> dac{}; // red, green, blue; 6-bit values
};
Screen& screen();

// A 6-bit DAC value as an 8-bit colour component (the hardware keeps the low 6 bits).
constexpr uint8_t dac_to_8bit(uint8_t v) {
    return static_cast<uint8_t>(((v & 63) * 255 + 31) / 63);
}

// Switches the display: a graphics mode of the given size (pixels cleared to 0) opens or
// resizes the window; 0 x 0 returns to text mode and hides it.
void set_video_mode(int width, int height);

// One PC key as the BIOS queue holds it: a scan code and a character (0 for extended keys).
struct PcKey {
    uint8_t scan = 0;
    uint8_t ch = 0;
};

// Handles window events (typed keys, up to 15 waiting; the window closed) and presents
// the screen when it changed, at most 60 times a second. Cheap enough to call often, but
// callers in hot loops should still rate-limit it.
void pump();

// The next key the operator (or the script) has typed, if any. A key script is served
// here, one step at a time as keys are asked for: WAIT steps answer "no key" until their
// time is up, SNAP steps write the screen. After the window is closed, or the script is
// used up, every call answers Esc.
bool poll_key(PcKey& key);

// True once the window was closed or the key script ran out.
bool closed();

// Marks the framebuffer or DAC as changed so the next pump presents it.
void mark_dirty();

// Writes the screen as drawn to an 8-bit paletted PNG (PLTE from the DAC, v -> (v*255+31)/63).
bool write_png(const Screen& s, const std::string& path);

// Back ends. The program uses the SDL one (chosen by init_from_environment); unit tests
// switch to the in-memory one, whose keys they queue themselves.
void init_from_environment(); // reads QV_KEYS, QV_KEYS_FILE, QV_SCALE; SDL back end
// A setting the program cannot use: "qv8: message" on stderr, exit status 2.
[[noreturn]] void bad_setting(const std::string& message);
void use_memory_backend();    // no window, no devices; resets screen, keys and audio
void shutdown();

// Layers that keep key state of their own (the BIOS queue) register a hook here, so that
// use_memory_backend() resets them together with the host.
void add_reset_hook(void (*hook)());

namespace memory {
void push_key(PcKey key);                  // queue a key for poll_key
void push_keys(const std::string& script); // queue a QV_KEYS-style script (bad token: exit 2)
void close_window();                       // behave as if the operator closed the window
} // namespace memory

} // namespace host
