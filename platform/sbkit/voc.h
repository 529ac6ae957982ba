// Creative Voice File layout shared by the recorder, the player and qv8-encode.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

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
    uint16_t id = uint16_t(~version + 0x1234);
    h[20] = kHeaderSize & 0xFF;
    h[21] = kHeaderSize >> 8;
    h[22] = version & 0xFF;
    h[23] = version >> 8;
    h[24] = id & 0xFF;
    h[25] = id >> 8;
    return h;
}

} // namespace sb::voc
