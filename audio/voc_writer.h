// Voice files made in memory for the decoder: in one block, or in as many blocks as the
// number of samples needs.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

namespace audio_input {

// A Creative Voice File holding the samples in one 8-bit block. The block states the
// rate the samples were made at: type 1 when a time constant gives exactly that rate,
// type 9 otherwise. Returns an empty vector when the samples do not fit one block.
std::vector<uint8_t> voc_file(const std::vector<uint8_t>& samples, unsigned rate);

// 8-bit samples as a voice file at their own rate (the decoder honours the rate of each
// block), in as many rate-stating blocks as their number needs.
std::vector<uint8_t> voc_file_in_blocks(std::span<const uint8_t> samples, unsigned rate);

} // namespace audio_input
