// The samples of a VOC file for the robust demodulator, which works on the whole signal
// at once rather than through the receiver's byte-by-byte reader.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace voc_samples {

struct Sound {
    std::vector<uint8_t> samples; // 8-bit unsigned, as the file holds them
    unsigned rate = 0;            // of the first sound block
};

// The samples of every sound block (types 1, 9 and their continuations, type 2) up to
// the terminator; other blocks are skipped. Empty with `error` set when there is no sound.
std::optional<Sound> read(const std::filesystem::path& path, std::string& error);

} // namespace voc_samples
