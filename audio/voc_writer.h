// Voice files made in memory for the decoder: whole in one block, or streamed in as many
// blocks as the number of samples needs.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "platform/sbkit/voc.h"

namespace audio_input {

// A Creative Voice File holding the samples in one 8-bit block. The block states the
// rate the samples were made at: type 1 when a time constant gives exactly that rate,
// type 9 otherwise. Returns an empty vector when the samples do not fit one block.
std::vector<uint8_t> voc_file(const std::vector<uint8_t>& samples, unsigned rate);

// Samples as they arrive: up to count into out (fewer when no more have come yet), 0 at the
// end of the input.
using Pull = std::function<size_t(uint8_t* out, size_t count)>;
// Samples held in memory, pulled in order.
Pull pull_from(std::span<const uint8_t> samples);

// 8-bit samples as a voice file at their own rate (the decoder honours the rate of each
// block), in as many rate-stating blocks of up to block_samples as their number needs: the
// header, each block, the end byte. The samples are pulled as the file is read, a block at a
// time (its header states its length), so no more than one block is ever held.
class VocStream {
  public:
    static constexpr size_t most_block_samples =
        sb::voc::kMaxBlockLength - sb::voc::kRateBlockFields;

    VocStream(Pull pull, unsigned rate, size_t block_samples = most_block_samples);
    // The file's next bytes, up to count; 0 at its end.
    size_t read(uint8_t* out, size_t count);
    // True when the input held no samples at all: the file is its header and end byte.
    bool empty();

  private:
    void make_next_block();

    Pull pull_;
    unsigned rate_;
    size_t block_samples_;
    std::vector<uint8_t> made_; // made and not all handed out: from handed_ on
    size_t handed_ = 0;
    bool started_ = false; // the file header is made
    bool ended_ = false;   // the end byte is made
    bool empty_ = true;
};

} // namespace audio_input
