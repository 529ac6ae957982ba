// The host: what the machine shows and hears through. It holds no emulated state: it is
// handed finished frames and samples, and hands back keys, window events and captured
// samples. Two implementations, one chosen at start: the SDL desktop (platform/host/sdl)
// and the headless one (headless.h) that tests and tools use.
#pragma once
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace host {

// The DAC's 256 entries of red, green and blue, 6-bit values.
using Palette = std::array<std::array<uint8_t, 3>, 256>;

// A 6-bit DAC value as an 8-bit colour component (the hardware keeps the low 6 bits).
constexpr uint8_t dac_to_8bit(uint8_t v) {
    return static_cast<uint8_t>(((v & 63) * 255 + 31) / 63);
}

// A finished frame: width x height palette entries, row by row, and the palette.
struct Frame {
    int width = 0;
    int height = 0;
    const uint8_t* pixels = nullptr;
    const Palette* dac = nullptr;
};

// One PC key as the BIOS queue holds it: a scan code and a character (0 for extended keys).
struct PcKey {
    uint8_t scan = 0;
    uint8_t ch = 0;
};

// What happened at the window since the last look.
struct Events {
    std::vector<PcKey> keys; // typed, in order
    bool closed = false;     // the operator closed the window (or none can be had)
};

class Host {
  public:
    virtual ~Host() = default;

    // A graphics mode of width x height is set (0 x 0: text mode, shown blank). False when
    // no window can be had for it.
    virtual bool set_display(int width, int height) = 0;
    // The adapter's picture as it stands; a window is never shown before its first frame.
    // A frame of width 0 is text mode while the program reads keys: the window, if there is
    // one, is shown blank, so that the keyboard stays the operator's.
    virtual void present(const Frame& frame) = 0;
    // Window events and typed keys.
    virtual Events pump() = 0;

    // Audio, 8-bit unsigned mono at the rate asked. Capture hands out what has arrived
    // (never blocks); playback queues samples, pending() counts those not yet played, and a
    // paused playback holds them until it goes on. What the device has taken is still to
    // sound for up to playback_latency() (its buffer and the sound server's); closing drops it.
    virtual bool capture_available() = 0;
    virtual bool playback_available() = 0;
    virtual bool capture_open(int rate, std::string& error) = 0;
    virtual size_t capture_read(uint8_t* out, size_t max) = 0;
    virtual bool capture_ended() = 0; // the source has no more samples
    virtual void capture_close() = 0;
    virtual bool playback_open(int rate, std::string& error) = 0;
    virtual void playback_write(const uint8_t* samples, size_t count) = 0;
    virtual size_t playback_pending() = 0;
    virtual void playback_pause(bool paused) = 0;
    virtual std::chrono::milliseconds playback_latency() = 0;
    virtual void playback_close() = 0;

    // Back to how the host was started: devices closed, nothing queued.
    virtual void reset() = 0;
};

// The host in use: the headless one until install() hands over another.
Host& current();
void install(std::unique_ptr<Host> host);

// The operator's side, common to every host: the key script (QV_KEYS), and whether the
// operator has gone (the window closed, or the script used up).
//
// Reads QV_KEYS or QV_KEYS_FILE, when set.
void read_script_from_environment();
// Adds a script (QV_KEYS syntax) to the one being served; a bad token ends the program
// with exit status 2, naming source.
void add_script(const std::string& text, const std::string& source);
bool script_given(); // the script is the only keyboard: window keys are ignored
// The script's next key, served one step at a time as keys are asked for: WAIT steps answer
// "no key" until their time is up, SNAP steps write frame. When the script is used up the
// operator has gone, and the answer is Esc.
bool next_script_key(PcKey& key, const Frame& frame);
// From now on every key request answers Esc, and the window shows nothing.
void operator_quits();
bool closed();
// The window's events through here: a closed window makes the operator gone.
Events pump();
// Display calls through here, so that a window the operator has closed stays closed, and
// a window that cannot be had ends the run unless a script types the keys.
void set_display(int width, int height);
void present(const Frame& frame);
// Forgets the script and the operator's leaving, and resets the host in use.
void reset();

// A setting the program cannot use: "qv8: message" on stderr, exit status 2.
[[noreturn]] void bad_setting(const std::string& message);

// A PNG text chunk (tEXt): a keyword of 1 to 79 Latin-1 characters and its text.
struct PngText {
    std::string keyword, text;
};

// A frame as an 8-bit paletted PNG (PLTE from the DAC, v -> (v*255+31)/63), with the text
// chunks given before the pixels: its bytes (empty when it cannot be encoded), or written
// to a file.
std::vector<uint8_t> png_bytes(const Frame& frame, const std::vector<PngText>& text = {});
bool write_png(const Frame& frame, const std::string& path);

} // namespace host
