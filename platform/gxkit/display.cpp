// Display types, the adapter's answer to them, modes and the DAC.
#include <concepts>
#include <cstring>

#include "platform/bytes.h"
#include "platform/gxkit/internal.h"
#include "platform/vga/adapter.h"
#include "platform/vga/vga.h"

namespace gx {

namespace {
// Ordered by colours, then by screen size, so the first fit is the smallest mode.
// clang-format off
const DisplayType type_table[] = {
    {1, "VGA 640x200x2", 640, 200, 1, std::nullopt},
    {2, "VGA 640x480x2", 640, 480, 1, std::nullopt},
    {3, "VGA 320x200x4", 320, 200, 2, std::nullopt},
    {4, "VGA 320x200x16", 320, 200, 4, std::nullopt},
    {5, "VGA 640x350x16", 640, 350, 4, std::nullopt},
    {6, "VGA 640x480x16", 640, 480, 4, std::nullopt},
    {8, "VGA 320x200x256", 320, 200, 8, std::nullopt},
    {37, "VESA 640x480x256", 640, 480, 8, vga::Family::vesa},
    {12, "TSENG 640x480x256", 640, 480, 8, vga::Family::tseng},
    {17, "Paradise 640x480x256", 640, 480, 8, vga::Family::paradise},
    {20, "Video7 640x480x256", 640, 480, 8, vga::Family::video7},
    {24, "ATI VGA Wonder 640x480x256", 640, 480, 8, vga::Family::ati},
    {33, "TRIDENT 640x480x256", 640, 480, 8, vga::Family::trident},
};
// clang-format on
struct Toolkit {
    // Set by gxSetBuffer; check_screen_access refuses with gxERR_BUFFER until then.
    detail::WorkArea area;
    // Null until gxSetDisplay succeeds, and only ever points into type_table, at a type the
    // adapter offered.
    const DisplayType* selected = nullptr;
};
Toolkit toolkit;

// Every VGA shows the standard types; a Super VGA type needs its family's chip or BIOS.
bool adapter_shows(const DisplayType& t) {
    // Only a VGA display shows anything; a type naming a family also needs is_family to answer for
    // it.
    return vga::detected_display() == vga::Display::vga && (!t.family || vga::is_family(*t.family));
}
} // namespace

void reset() {
    toolkit = Toolkit{};
}

std::span<const DisplayType> display_types() {
    return type_table;
}

const DisplayType* find_display_type(int type) {
    for (const DisplayType& t : type_table)
        if (t.code == type) return &t;
    return nullptr;
}

int gxSetBuffer(uint8_t* buffer, unsigned size) {
    // Smaller buffers are refused and the previous work area is kept.
    if (buffer == nullptr || size < gxMIN_BUFFER) return gxERR_BUFFER;
    toolkit.area = {buffer, size};
    return gxSUCCESS;
}

// Which types the emulated adapter offers: every VGA mode, and the Super VGA families
// its chip or BIOS answers for.
int gxVerifyDisplayType(int type) {
    const DisplayType* t = find_display_type(type);
    if (t == nullptr) return gxERR_TYPE;
    return adapter_shows(*t) ? gxSUCCESS : gxERR_NOTSUPPORTED;
}

int gxMapDisplayType(int nplanes, int bitpx) {
    // The colour depth is planes times bits per pixel, at most 8.
    const int bits = nplanes * bitpx;
    if (nplanes < 1 || bitpx < 1 || bits > 8) return gxERR_TYPE;
    for (const DisplayType& t : type_table)
        if (t.colour_bits >= bits && adapter_shows(t)) return t.code;
    return gxERR_NOTSUPPORTED;
}

int gxSetDisplay(int type) {
    // Verifying first keeps selected from ever pointing at a type the adapter does not show.
    if (int code = gxVerifyDisplayType(type); code != gxSUCCESS) return code;
    toolkit.selected = find_display_type(type);
    return gxSUCCESS;
}

int gxSetMode(int graphics) {
    if (graphics == 0) {
        // Text mode needs no selected display.
        vga::set_mode(0, 0);
        return gxSUCCESS;
    }
    if (graphics != 1) return gxERR_MODE;
    if (toolkit.selected == nullptr) return gxERR_NODISPLAY;
    // The mode is set by size alone, from the selected type.
    vga::set_mode(toolkit.selected->width, toolkit.selected->height);
    return gxSUCCESS;
}

int gxSetDisplayPalette(const uint8_t* palette) {
    if (toolkit.selected == nullptr) return gxERR_NODISPLAY;
    // Loads all 256 DAC entries from index 0; setrgbpalette passes three bytes for one entry, so
    // this palette spans 768 bytes.
    vga::write_dac(0, palette, 256);
    return gxSUCCESS;
}

namespace detail {

const WorkArea& work_area() {
    return toolkit.area;
}
const DisplayType* selected_display() {
    return toolkit.selected;
}

int check_screen_access(int page) {
    // The checks run in this order, so a missing buffer is reported before a missing display.
    if (toolkit.area.data == nullptr) return gxERR_BUFFER;
    if (toolkit.selected == nullptr) return gxERR_NODISPLAY;
    if (page != 0) return gxERR_PAGE;
    const vga::Screen& s = vga::screen();
    // Catches a selected display whose mode is not the one on screen, for example after
    // gxSetMode(0) returned to text mode.
    if (s.width != toolkit.selected->width || s.height != toolkit.selected->height)
        return gxERR_MODE;
    return gxSUCCESS;
}

namespace {
// Calls f(field, offset) for every header field, in file order.
template <class Header, class F> void each_field(Header& h, F&& f) {
    // One list of byte offsets serves both decoding and encoding, so the two directions cannot
    // disagree.
    f(h.manuf, 0), f(h.hard, 1), f(h.encod, 2), f(h.bitpx, 3);
    f(h.x1, 4), f(h.y1, 6), f(h.x2, 8), f(h.y2, 10), f(h.hres, 12), f(h.vres, 14);
    f(h.clrma, 16), f(h.vmode, 64), f(h.nplanes, 65), f(h.bplin, 66), f(h.palinfo, 68);
    f(h.shres, 70), f(h.svres, 72), f(h.xtra, 74);
}

template <std::unsigned_integral T> void load(T& v, const uint8_t* p) {
    // Unsigned fields are read little-endian in their own width; the array overload copies byte
    // for byte.
    v = T(platform::get_le(p, sizeof v));
}
template <size_t N> void load(uint8_t (&v)[N], const uint8_t* p) {
    std::memcpy(v, p, N);
}
template <std::unsigned_integral T> void store(T v, uint8_t* p) {
    platform::put_le(p, v, sizeof v);
}
template <size_t N> void store(const uint8_t (&v)[N], uint8_t* p) {
    std::memcpy(p, v, N);
}
} // namespace

void decode_header(const uint8_t bytes[128], PCXHEADER* header) {
    // bytes must hold at least 128 bytes, up to the last field's offset and size.
    each_field(*header, [bytes](auto& field, int offset) { load(field, bytes + offset); });
}

void encode_header(const PCXHEADER& header, uint8_t bytes[128]) {
    // Writes only the listed fields' bytes; anything in bytes outside them is left as it was.
    each_field(header, [bytes](const auto& field, int offset) { store(field, bytes + offset); });
}

} // namespace detail
} // namespace gx
