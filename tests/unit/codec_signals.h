// A web stream's codecs, through which a received signal may reach the decoder: the
// samples (8-bit unsigned at the receiver's rate) through the Debian packages' encoders
// and decoders and back.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

#include "demod_signals.h"

namespace air {

// Opus picks its mode from what it hears first (a header, the noise): SILK and CELT
// together (hybrid) or CELT alone, and robust's figures differ by some 20 points; forced,
// each is steady.
enum class Codec { none, mp3_32, opus_16, opus_16_hybrid, opus_16_celt };

inline std::string opus_mode(Codec codec) {
    return codec == Codec::opus_16_hybrid ? " --speech"
           : codec == Codec::opus_16_celt ? " --music"
                                          : "";
}

// The samples through `codec` and back; empty where the tools failed (sox, lame, opus-tools).
inline std::vector<uint8_t> through(Codec codec, const std::vector<uint8_t>& samples) {
    constexpr unsigned rate = demod_signals::rate;
    if (codec == Codec::none) return samples;
    const auto dir =
        std::filesystem::temp_directory_path() / ("qv8_air_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string d = dir.string();
    std::ofstream(d + "/in.raw", std::ios::binary)
        .write(reinterpret_cast<const char*>(samples.data()), long(samples.size()));
    const std::string to_wav = "sox -D -t u8 -r " + std::to_string(rate) + " -c 1 " + d +
                               "/in.raw -r 48000 -b 16 " + d + "/a.wav && ";
    const std::string back =
        " && sox -D " + d + "/b.wav -t u8 -r " + std::to_string(rate) + " -c 1 " + d + "/out.raw";
    const std::string middle =
        codec == Codec::mp3_32
            ? "lame --quiet -b 32 " + d + "/a.wav " + d + "/a.mp3 && lame --quiet --decode " + d +
                  "/a.mp3 " + d + "/b.wav"
            : "opusenc --quiet --bitrate 16" + opus_mode(codec) + " " + d + "/a.wav " + d +
                  "/a.opus && opusdec --quiet --rate 48000 " + d + "/a.opus " + d +
                  "/b.wav 2>/dev/null";
    std::vector<uint8_t> out;
    if (std::system((to_wav + middle + back).c_str()) == 0) {
        std::ifstream in(d + "/out.raw", std::ios::binary);
        out.assign(std::istreambuf_iterator<char>(in), {});
    } else {
        std::fprintf(stderr, "codec tools failed (sox, lame, opus-tools)\n");
    }
    std::filesystem::remove_all(dir);
    return out;
}

} // namespace air
