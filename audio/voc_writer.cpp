#include "audio/voc_writer.h"

#include <algorithm>

#include "platform/sbkit/voc.h"

namespace audio_input {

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

bool VocWriter::open(const std::filesystem::path& path, unsigned rate) {
    file_ = std::fopen(path.c_str(), "wb");
    rate_ = rate;
    if (!file_) return ok_ = false;
    const auto header = sb::voc::file_header(0x0114);
    ok_ = std::fwrite(header.data(), 1, header.size(), file_) == header.size();
    return ok_;
}

void VocWriter::add(const uint8_t* samples, size_t count) {
    constexpr size_t most = sb::voc::kMaxBlockLength - sb::voc::kRateBlockFields;
    while (count > 0) {
        const size_t take = std::min(count, most - block_.size());
        block_.insert(block_.end(), samples, samples + take);
        samples += take;
        count -= take;
        if (block_.size() == most) flush_block();
    }
}

// A type-9 block: the decoder honours its rate.
void VocWriter::flush_block() {
    if (block_.empty() || !file_) return;
    const auto head = sb::voc::sound_rate_block_header(uint32_t(block_.size()), rate_);
    ok_ = ok_ && std::fwrite(head.data(), 1, head.size(), file_) == head.size() &&
          std::fwrite(block_.data(), 1, block_.size(), file_) == block_.size();
    block_.clear();
}

bool VocWriter::close() {
    if (!file_) return false;
    flush_block();
    const uint8_t end = sb::voc::END;
    ok_ = ok_ && std::fwrite(&end, 1, 1, file_) == 1;
    ok_ = std::fclose(file_) == 0 && ok_;
    file_ = nullptr;
    return ok_;
}

VocWriter::~VocWriter() {
    if (file_) std::fclose(file_);
}

} // namespace audio_input
