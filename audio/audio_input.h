// Audio input shared by the tools: VOC files through the voice file layout the recorder
// writes, every other format through libsndfile, raw u8/s16le from pipes. Samples come
// out as the decoder takes them: 8-bit unsigned, zero line 128, one chosen channel.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace audio_input {

// Raw input for pipes without a header (rtl_fm and the like).
enum class RawFormat { none, u8, s16le };
struct Raw {
    RawFormat format = RawFormat::none;
    unsigned rate = 0;
};
// "u8" or "s16le"; RawFormat::none for anything else.
RawFormat raw_format_named(const std::string& name);

class Source {
  public:
    virtual ~Source() = default;
    // Up to count samples into out; 0 at the end of the input. A read that stops at
    // damage or a read error leaves the reason in error().
    virtual size_t read(uint8_t* out, size_t count) = 0;
    unsigned rate() const { return rate_; }
    const std::string& error() const { return error_; }

  protected:
    unsigned rate_ = 0;
    std::string error_;
};

// Opens a file, or standard input for "-" (raw when raw.format is set, else a VOC stream or
// anything libsndfile reads from a pipe). Files that are not regular (a named pipe, a
// device) are read once, as a stream. channel counts from 1. Null with a message when the
// input cannot be used.
std::unique_ptr<Source> open(const std::string& path, const Raw& raw, std::string& error,
                             unsigned channel = 1);

// A stream already open (a pipe, a socket): read as it arrives, never rewound beyond its
// first megabyte. The descriptor stays the caller's and must outlive the source.
std::unique_ptr<Source> open_stream(int fd, unsigned channel, std::string& error);

// True when the file starts with the voice file header.
bool is_voice_file(const std::string& path);

// Conversions to the decoder's samples: rounded to the nearest level, never dithered
// (dither turns silence into zero crossings), clipped at full scale.
uint8_t sample_from_float(float v); // -1.0 .. 1.0
uint8_t sample_from_s16(int16_t v);

} // namespace audio_input
