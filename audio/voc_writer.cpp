#include "audio/voc_writer.h"

#include <algorithm>
#include <utility>

namespace audio_input {

namespace {

// Samples are pulled this many at most at a time, so that a source's own buffer for a
// read stays small beside the block.
constexpr size_t pull_samples = 65536;

} // namespace

std::vector<uint8_t> voc_file(const std::vector<uint8_t>& samples, unsigned rate) {
    std::vector<uint8_t> file;
    const bool exact = rate >= 3907 && rate <= 1000000 && 1000000 % rate == 0;
    const auto header = sb::voc::file_header(exact ? sb::voc::kVersion : 0x0114);
    file.assign(header.begin(), header.end());
    const uint32_t fields = exact ? 2 : sb::voc::kRateBlockFields;
    if (samples.size() + fields > sb::voc::kMaxBlockLength) return {};
    if (exact) {
        const auto block =
            sb::voc::sound_block_header(uint32_t(samples.size()), sb::voc::time_constant_of(rate));
        file.insert(file.end(), block.begin(), block.end());
    } else {
        const auto block = sb::voc::sound_rate_block_header(uint32_t(samples.size()), rate);
        file.insert(file.end(), block.begin(), block.end());
    }
    file.insert(file.end(), samples.begin(), samples.end());
    file.push_back(sb::voc::END);
    return file;
}

Pull pull_from(std::span<const uint8_t> samples) {
    return [samples](uint8_t* out, size_t count) mutable {
        const size_t n = std::min(count, samples.size());
        std::copy_n(samples.begin(), n, out);
        samples = samples.subspan(n);
        return n;
    };
}

VocStream::VocStream(Pull pull, unsigned rate, size_t block_samples)
    : pull_(std::move(pull)), rate_(rate),
      block_samples_(std::clamp<size_t>(block_samples, 1, most_block_samples)) {}

// The next block after what was made (the file header before the first): the samples
// pulled until the block is full or the input ends; the end byte once no samples come.
void VocStream::make_next_block() {
    made_.clear();
    handed_ = 0;
    if (!std::exchange(started_, true)) {
        const auto header = sb::voc::file_header(0x0114);
        made_.assign(header.begin(), header.end());
    }
    using BlockHeader = decltype(sb::voc::sound_rate_block_header(0, 0));
    const size_t head_at = made_.size(), samples_at = head_at + BlockHeader().size();
    made_.reserve(samples_at + block_samples_); // pages are taken only as samples fill them
    size_t samples = 0;
    while (samples < block_samples_) {
        made_.resize(samples_at + std::min(block_samples_, samples + pull_samples));
        const size_t n =
            pull_(made_.data() + samples_at + samples, made_.size() - samples_at - samples);
        if (n == 0) break;
        samples += n;
    }
    if (samples == 0) {
        made_.resize(head_at);
        made_.push_back(sb::voc::END);
        ended_ = true;
        return;
    }
    empty_ = false;
    made_.resize(samples_at + samples);
    const auto head = sb::voc::sound_rate_block_header(uint32_t(samples), rate_);
    std::copy(head.begin(), head.end(), made_.begin() + long(head_at));
}

size_t VocStream::read(uint8_t* out, size_t count) {
    size_t done = 0;
    while (done < count) {
        if (handed_ == made_.size()) {
            if (ended_) break;
            make_next_block();
        }
        const size_t n = std::min(count - done, made_.size() - handed_);
        std::copy_n(made_.begin() + long(handed_), n, out + done);
        handed_ += n;
        done += n;
    }
    return done;
}

bool VocStream::empty() {
    if (!started_) make_next_block();
    return empty_;
}

} // namespace audio_input
