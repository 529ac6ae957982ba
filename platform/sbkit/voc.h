// Creative Voice File layout shared by the recorder, the player and qv8-encode.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/bytes.h"

namespace sb::voc {

constexpr size_t kHeaderSize = 26;
constexpr char kText[] = "Creative Voice File\x1A"; // 20 bytes without the NUL
constexpr uint16_t kVersion = 0x010A;
constexpr size_t kBlockHeaderSize = 4; // type and 24-bit length
constexpr uint32_t kMaxBlockLength = 0xFFFFFF;

enum : uint8_t {
    END = 0,
    SOUND = 1,
    CONTINUE = 2,
    SILENCE = 3,
    MARKER = 4,
    TEXT = 5,
    REPEAT = 6,
    REPEAT_END = 7,
    EXTENDED = 8,
    SOUND_RATE = 9
};

// The file header; files with type-9 blocks need version 1.20 (0x0114).
inline std::array<uint8_t, kHeaderSize> file_header(uint16_t version = kVersion) {
    std::array<uint8_t, kHeaderSize> h{};
    for (size_t i = 0; i < 20; ++i)
        h[i] = uint8_t(kText[i]);
    platform::put_le(&h[20], kHeaderSize, 2);
    platform::put_le(&h[22], version, 2);
    platform::put_le(&h[24], uint16_t(~version + 0x1234), 2);
    return h;
}

// A type-1 block's time constant for a sample rate, and the rate a time constant gives.
inline uint8_t time_constant_of(unsigned rate) {
    return uint8_t(256 - 1000000 / rate);
}
inline int rate_of_time_constant(unsigned tc) {
    return int(1000000 / (256 - (tc & 0xFF)));
}

// The header of a type-1 block of `samples` 8-bit unpacked samples: the block length
// counts the time constant and the pack byte too.
inline std::array<uint8_t, kBlockHeaderSize + 2> sound_block_header(uint32_t samples,
                                                                    uint8_t time_constant) {
    std::array<uint8_t, kBlockHeaderSize + 2> h{SOUND, 0, 0, 0, time_constant, 0};
    platform::put_le(&h[1], samples + 2, 3);
    return h;
}

// The header of a type-9 block of `samples` 8-bit unsigned mono samples at `rate`: the
// block length counts the 12 bytes of rate, format and reserved fields too.
inline constexpr uint32_t kRateBlockFields = 12;
inline std::array<uint8_t, kBlockHeaderSize + kRateBlockFields>
sound_rate_block_header(uint32_t samples, uint32_t rate) {
    std::array<uint8_t, kBlockHeaderSize + kRateBlockFields> h{SOUND_RATE};
    platform::put_le(&h[1], samples + kRateBlockFields, 3);
    platform::put_le(&h[4], rate, 4);
    h[8] = 8; // bits per sample
    h[9] = 1; // mono; then 8-bit unsigned PCM (0) and reserved bytes
    return h;
}

} // namespace sb::voc
