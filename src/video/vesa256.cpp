#include "src/video/vesa256.h"

#include <cstring>

#include "platform/bytes.h"
#include "platform/graphics/graphics.h"
#include "platform/vga/adapter.h"

namespace qv {

mode_info_rec mode_info[5] = {
    {0x100, false, false}, {0x101, false, false}, {0x103, false, false},
    {0x105, false, false}, {0x107, false, false},
};
uint8_t VESA_buffer[256];

namespace {

constexpr uint16_t VESA_OK = 0x004F;
// ModeInfoBlock
constexpr int MODE_ATTRIBUTES = 0, WINDOW_A_ATTRIBUTES = 2, WINDOW_GRANULITY = 4, WINDOW_SIZE = 6,
              MEMORY_MODEL = 27;
// VbeInfoBlock
constexpr int VIDEO_MODE_POINTER = 14;

uint16_t buffer_word(int offset) {
    return uint16_t(platform::get_le(VESA_buffer + offset, 2));
}

bool vesa_call(uint16_t function, uint16_t mode) {
    vga::Regs regs;
    regs.ax = function;
    regs.cx = mode;
    regs.es_di = VESA_buffer;
    vga::int10(regs);
    return regs.ax == VESA_OK;
}

// Marks the candidates the BIOS lists. The list is walked before the buffer is reused; it
// ends with FFFFh and cannot run past its 64 KB segment.
void mark_listed_modes() {
    uint16_t offset = buffer_word(VIDEO_MODE_POINTER);
    uint16_t segment = buffer_word(VIDEO_MODE_POINTER + 2);
    for (unsigned n = 0; n < 0x8000; ++n) {
        uint16_t listed = vga::peek(segment, uint16_t(offset + 2 * n));
        if (listed == 0xFFFF) break;
        for (mode_info_rec& m : mode_info)
            if (m.mode_number == listed) m.mode_works = true;
    }
}

// The mode information in VESA_buffer: supported, window A writable, banks that tile 64 KB,
// and packed pixels when the block says what memory model it uses.
bool mode_fits_driver() {
    uint16_t attributes = buffer_word(MODE_ATTRIBUTES);
    uint8_t window = VESA_buffer[WINDOW_A_ATTRIBUTES];
    uint16_t granulity = buffer_word(WINDOW_GRANULITY);
    if (!(attributes & 0x01)) return false;
    if ((window & 0x05) != 0x05) return false; // present and writable
    if (granulity == 0 || granulity > 64 || 64 % granulity != 0) return false;
    if (buffer_word(WINDOW_SIZE) < 64) return false;
    return !(attributes & 0x02) || VESA_buffer[MEMORY_MODEL] == 4;
}

} // namespace

int16_t detect_VESA_256() {
    for (mode_info_rec& m : mode_info)
        m.mode_works = m.read_ok = false;
    if (!vesa_call(0x4F00, 0) || std::memcmp(VESA_buffer, "VESA", 4) != 0) return bgi::grError;
    mark_listed_modes();
    int16_t highest = bgi::grError;
    for (int16_t i = 0; i < 5; ++i) {
        mode_info_rec& m = mode_info[i];
        if (!m.mode_works) continue;
        m.read_ok = vesa_call(0x4F01, m.mode_number);
        m.mode_works = m.read_ok && mode_fits_driver();
        if (m.mode_works) highest = i;
    }
    return highest;
}

} // namespace qv
