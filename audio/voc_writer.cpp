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

std::vector<uint8_t> voc_file_in_blocks(std::span<const uint8_t> samples, unsigned rate) {
    const auto header = sb::voc::file_header(0x0114);
    std::vector<uint8_t> file(header.begin(), header.end());
    constexpr size_t most = sb::voc::kMaxBlockLength - sb::voc::kRateBlockFields;
    for (size_t at = 0; at < samples.size(); at += most) {
        const auto block = samples.subspan(at, std::min(most, samples.size() - at));
        const auto head = sb::voc::sound_rate_block_header(uint32_t(block.size()), rate);
        file.insert(file.end(), head.begin(), head.end());
        file.insert(file.end(), block.begin(), block.end());
    }
    file.push_back(sb::voc::END);
    return file;
}

} // namespace audio_input
