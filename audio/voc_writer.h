// Voice files written for the decoder: one whole file in memory, or a stream of samples
// to disk in as many blocks as their number needs.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <vector>

namespace audio_input {

// A Creative Voice File holding the samples in one 8-bit block. The block states the
// rate the samples were made at: type 1 when a time constant gives exactly that rate,
// type 9 otherwise. Returns an empty vector when the samples do not fit one block.
std::vector<uint8_t> voc_file(const std::vector<uint8_t>& samples, unsigned rate);

// 8-bit samples written as a voice file at their own rate (the decoder honours the rate
// of each block), in as many blocks as their number needs.
class VocWriter {
  public:
    bool open(const std::filesystem::path& path, unsigned rate);
    void add(const uint8_t* samples, size_t count);
    bool close(); // false when anything could not be written
    ~VocWriter();

  private:
    void flush_block();
    std::FILE* file_ = nullptr;
    unsigned rate_ = 0;
    std::vector<uint8_t> block_;
    bool ok_ = true;
};

} // namespace audio_input
