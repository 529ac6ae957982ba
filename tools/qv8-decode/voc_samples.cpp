/*
 * Gathers the samples of a VOC file's sound blocks into one buffer for the robust demodulator.
 * read walks the blocks that follow the file header. fields_of says how many field bytes come
 * before a block's samples, or that the block has none. rate_of takes the rate from the first
 * block that states one.
 */
#include "voc_samples.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "platform/bytes.h"
#include "platform/sbkit/voc.h"

namespace voc_samples {

namespace {

// The rate a sound block states, 0 for a block without one.
unsigned rate_of(uint8_t type, const uint8_t* fields) {
    // A SOUND block states its rate as a time constant in its first field byte; a SOUND_RATE block
    // gives a 4-byte little-endian rate at the start of its fields.
    if (type == sb::voc::SOUND) return unsigned(sb::voc::rate_of_time_constant(fields[0]));
    if (type == sb::voc::SOUND_RATE) return platform::get_le(fields, 4);
    return 0;
}

// Bytes of a block's own fields before its samples; blocks without samples are skipped.
size_t fields_of(uint8_t type) {
    switch (type) {
    case sb::voc::SOUND:
        return 2;
    case sb::voc::SOUND_RATE:
        return 12;
    case sb::voc::CONTINUE:
        return 0;
    default:
        return SIZE_MAX;
    }
}

} // namespace

std::optional<Sound> read(const std::filesystem::path& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> file{std::istreambuf_iterator<char>(in),
                                    std::istreambuf_iterator<char>()};
    Sound sound;
    size_t at = sb::voc::kHeaderSize;
    // Stops at the END block, or when too few bytes remain for a block header.
    while (at + sb::voc::kBlockHeaderSize <= file.size() && file[at] != sb::voc::END) {
        const uint8_t type = file[at];
        const size_t length = platform::get_le(&file[at + 1], 3);
        const size_t body = at + sb::voc::kBlockHeaderSize;
        // A stated length that runs past the file is cut at the file's end, so a truncated last
        // block still gives its samples.
        const size_t end = std::min(file.size(), body + length);
        const size_t fields = fields_of(type);
        if (fields != SIZE_MAX && body + fields <= end) {
            // A CONTINUE block states no rate (0), so a rate is taken from the first block that
            // has one.
            if (sound.rate == 0) sound.rate = rate_of(type, &file[body]);
            sound.samples.insert(sound.samples.end(), file.begin() + long(body + fields),
                                 file.begin() + long(end));
        }
        // Moves by the stated length even past the file's end, which then ends the loop.
        at = body + length;
    }
    if (sound.rate == 0 || sound.samples.empty()) {
        error = path.string() + ": no sound in it";
        return std::nullopt;
    }
    return sound;
}

} // namespace voc_samples
