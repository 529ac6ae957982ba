// The receiver as the tools use it: a picture is a value, the 257 x 257 picture window and
// the palette it is shown with. It is decoded by the program's own decoder ("classic", run
// unchanged on the headless machine) or by the robust demodulator (which never touches the
// machine), turned, and saved as PNG or as the program saves PCX.
#pragma once
#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "audio/voc_writer.h"
#include "dsp/robust.h"
#include "platform/host/host.h"

namespace receiver {

// The decoder's settings: sync threshold, black and contrast (hertz per level).
using Settings = demod::Settings;

enum class Demod { classic, robust };
enum class Format { png, pcx };

struct Window {
    static constexpr int size = demod::window_size;
    // Row by row: 0 where nothing was painted, else a level, 16 darkest to 79 brightest.
    std::vector<uint8_t> entries = std::vector<uint8_t>(size_t(size) * size);
    host::Palette palette{}; // 6-bit red, green, blue, as the DAC holds it

    bool painted() const;
};

// The palette the receiver shows pictures with: the adapter's default palette with its gray
// scale in entries 16..79.
host::Palette gray_scale_palette();
// A palette's 6-bit level as the saved PNG writes it, in 8 bits.
constexpr uint8_t level_in_8_bits(uint8_t dac_level) {
    return host::dac_to_8bit(dac_level);
}

// Runs the program's decoder on 8-bit samples at `rate` (handed over as a voice file of that
// rate), or on a voice file, as F2 does right after start-up with these settings. Nothing
// when there was nothing to decode (no sound, nothing painted): error says why. Pulled
// samples are read to the input's end as the decoder goes, holding one block of the voice
// file (up to 16 MB) at a time.
std::optional<Window> decode_classic(const audio_input::Pull& pull, unsigned rate,
                                     const Settings& settings, std::string& error);
std::optional<Window> decode_classic(std::span<const uint8_t> samples, unsigned rate,
                                     const Settings& settings, std::string& error);
std::optional<Window> decode_classic(const std::filesystem::path& voc, const Settings& settings,
                                     std::string& error);

// False with the cause when the robust demodulator cannot take samples at `rate`.
bool robust_takes_rate(double rate, std::string& error);

// How a long input is taken: in stretches of own_seconds, each demodulated with
// context_seconds of the input on either side.
struct Stretches {
    double own_seconds = 40;
    double context_seconds = 10;
};

// The robust demodulator over an input of any length, fed as it arrives, in bounded memory
// (it works on all the samples it is given at once). An input up to one stretch and its
// context after it is demodulated whole; a longer one stretch by stretch, each painting the
// lines whose syncs end in it onto the window of those before, line positions counted on.
// The measurements are those of the first stretch that found a lock (of the first stretch
// when none did), locked when any did; a header only counts at the input's start.
class RobustStream {
  public:
    RobustStream(double rate, const Settings& settings, Stretches stretches = {});
    void add(std::span<const uint8_t> samples);
    // After the input's end: the window and the measurements.
    demod::Picture finish();

  private:
    size_t kept_end() const { return kept_from_ + kept_.size(); }
    void demodulate(size_t until, bool last);

    double rate_;
    Settings settings_;
    size_t own_, context_;      // samples
    std::vector<uint8_t> kept_; // the input from kept_from_ on
    size_t kept_from_ = 0;
    size_t own_from_ = 0; // where the next stretch's own part starts
    // Where the last sync painted ends, in samples of the input.
    double painted_to_ = -std::numeric_limits<double>::infinity();
    demod::Picture picture_;
};

// The robust demodulator's window of 8-bit samples at `rate` as they are pulled, with the
// gray scale palette. The classic decoder runs alongside on the same samples, as a pulled
// input cannot be read again: where the robust demodulator finds no lock on the line syncs
// anywhere, the window is the classic decoder's, and classic_used says so. What the robust
// demodulator measured on the way goes to `measured`, where given.
std::optional<Window> decode_robust(const audio_input::Pull& pull, unsigned rate,
                                    const Settings& settings, bool& classic_used,
                                    std::string& error, demod::Picture* measured = nullptr);

// The robust demodulator's window entries (demod::demodulate) as a picture with the gray
// scale palette; nothing when nothing was painted.
std::optional<Window> robust_picture(std::vector<uint8_t> entries);

// Both decoders paint a picture's first line sync's line on the second line position (they
// take the end of a sync as a line start): this turns the window's line positions one up,
// so that the first line is on top and the position above it comes last. That one keeps
// what it holds only with keep_last (a picture of all 128 lines wrapped its last line
// there); otherwise it is cleared, as it held what came before the picture.
Window first_line_on_top(const Window& window, bool keep_last);

// What a PNG says of its picture in text chunks (keyword, text); PCX has no place for it.
using Text = std::vector<host::PngText>;

// What the robust demodulator measured, as the tools write it, without units: the SNR in
// dB, the mistuning in Hz, the clock error in ppm, whether a header came first ("yes",
// "no"); "-" for each where it found no lock on the line syncs.
struct Measures {
    std::string snr_db, offset_hz, clock_ppm, header;
};
Measures measures_of(const demod::Picture& measured);
// The same as a PNG's text, with units (SNR, Frequency Offset, Clock Error, Calibration
// Header); none where it found no lock.
Text measured_text(const demod::Picture& measured);

// The window as file bytes: PNG 8-bit paletted (pixel values are palette entries, the text
// in tEXt chunks), or PCX as the program saves it. Empty when it cannot be encoded.
std::vector<uint8_t> encode(const Window& window, Format format, const Text& text = {});
// Encodes the window and publishes it as target (receiver/publish.h: complete or not at
// all; with keep_existing an existing file is kept and target says the name taken).
bool save(const Window& window, std::filesystem::path& target, Format format, bool keep_existing,
          std::string& error, const Text& text = {});

// The machine's side of the classic decoder, shared with the unit tests: the parts the
// decoder uses (adapter in the receiver's 640 x 480 mode, DOS, graphics, PCX toolkit,
// keyboard) as at power-on, never the host; and the decoder's state as at program start,
// with the settings it decodes with.
void fresh_machine();
void start_decoder(const Settings& settings);

} // namespace receiver
