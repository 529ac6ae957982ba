// Little-endian fields of the PC's file formats, BIOS blocks and images.
#pragma once
#include <cstddef>
#include <cstdint>

namespace platform {

inline uint32_t get_le(const uint8_t* p, size_t bytes) {
    uint32_t v = 0;
    for (size_t i = bytes; i-- > 0;)
        v = v << 8 | p[i];
    return v;
}

inline void put_le(uint8_t* p, uint32_t v, size_t bytes) {
    for (size_t i = 0; i < bytes; ++i, v >>= 8)
        p[i] = uint8_t(v);
}

} // namespace platform
