// Driver files (*.BGI) are a small format of our own that lists a driver's modes:
//   offset 0   8 bytes   "QV8-BGI" and 0x1A (stops a DOS "type" listing)
//   offset 8   1 byte    format version, 1
//   offset 9   1 byte    number of modes N, 1..16; mode numbers count from 0
//   offset 10  N x 6     per mode: width, height, colours (16-bit little-endian each)
// Nothing follows. The build generates the files (generators/gen_drivers); initgraph reads them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/bytes.h"

namespace bgi {

struct DriverMode {
    int width = 0, height = 0, colors = 0;
};

inline constexpr char driver_file_magic[8] = {'Q', 'V', '8', '-', 'B', 'G', 'I', 0x1A};
inline constexpr uint8_t driver_file_version = 1;
inline constexpr size_t driver_file_max_modes = 16;
inline constexpr size_t driver_file_header = 10;
inline constexpr size_t driver_file_max_size = driver_file_header + 6 * driver_file_max_modes;

inline std::vector<uint8_t> encode_driver_file(const std::vector<DriverMode>& modes) {
    std::vector<uint8_t> out(driver_file_header + 6 * modes.size());
    std::memcpy(out.data(), driver_file_magic, 8);
    out[8] = driver_file_version;
    out[9] = static_cast<uint8_t>(modes.size());
    uint8_t* field = out.data() + driver_file_header;
    for (const auto& m : modes)
        for (int v : {m.width, m.height, m.colors}) {
            platform::put_le(field, static_cast<uint32_t>(v), 2);
            field += 2;
        }
    return out;
}

inline bool plausible_mode(const DriverMode& m) {
    return m.width >= 1 && m.width <= 4096 && m.height >= 1 && m.height <= 4096 &&
           (m.colors == 16 || m.colors == 256);
}

// The modes of a driver file, or false when the bytes are not a driver file.
inline bool decode_driver_file(const uint8_t* data, size_t size, std::vector<DriverMode>& modes) {
    if (size < driver_file_header || std::memcmp(data, driver_file_magic, 8) != 0 ||
        data[8] != driver_file_version)
        return false;
    const size_t count = data[9];
    if (count < 1 || count > driver_file_max_modes || size != driver_file_header + 6 * count)
        return false;
    modes.clear();
    for (size_t k = 0; k < count; ++k) {
        const uint8_t* p = data + driver_file_header + 6 * k;
        const auto field = [p](size_t at) { return static_cast<int>(platform::get_le(p + at, 2)); };
        const DriverMode m{field(0), field(2), field(4)};
        if (!plausible_mode(m)) return false;
        modes.push_back(m);
    }
    return true;
}

} // namespace bgi
