// The receiver's picture window as the tools use it: decode audio into it with the
// program's own decoder on a screen in memory, and save it as PNG or PCX.
#pragma once
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace picture_window {

// Decodes a VOC file into the 257 x 257 window of a fresh headless screen, as F2 does
// right after start-up, with the current sync, black and increment. False with a
// message when the file cannot be handed to the decoder.
bool decode(const std::filesystem::path& voc, std::string& error);
// Decodes 8-bit samples at `rate` the same way: written as a voice file at their own rate
// (the decoder honours the rate of each block), then decoded.
bool decode_samples(std::span<const uint8_t> samples, unsigned rate, std::string& error);

// Paints a window of palette entries (257 x 257, row by row; 0 leaves a pixel unpainted)
// on a fresh headless screen with the receiver's gray scale: another demodulator's picture,
// saved as the decoder's is.
void paint(std::span<const uint8_t> entries);

// Turns the window's line positions (demod::line_positions) so that position `first` (0 is
// the top) comes to the top, those above it following below the last. The position just
// above `first`, which comes last, keeps what it holds only with keep_last (a picture of
// all 128 lines wrapped its last line there); otherwise it is cleared, as it held what was
// painted before the picture began.
void turn_to_line_position(int first, bool keep_last);

enum class Format { png, pcx };
// Writes the window: PNG 8-bit paletted (pixel values are palette entries), PCX as the
// receiver saves it. The file appears complete under target or not at all. An existing
// target is replaced, or with keep_existing kept: the picture then takes the first free
// name of STEM-2.EXT, STEM-3.EXT... and target says which.
bool save(std::filesystem::path& target, Format format, bool keep_existing, std::string& error);

} // namespace picture_window

namespace picture_window {

// Which demodulator paints the window: the receiver's decoder, or the robust one for
// weak signals.
enum class Demod { classic, robust };

// False with a message when the robust demodulator cannot take samples at `rate`.
bool robust_takes_rate(double rate, std::string& error);
// Paints the robust demodulator's picture of 8-bit samples at `rate` on a fresh headless
// screen, with the current sync, black and increment. False with a message when it
// cannot: a rate outside the demodulator's range, or no samples.
bool paint_robust(std::span<const uint8_t> samples, double rate, std::string& error);

} // namespace picture_window
