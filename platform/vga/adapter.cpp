/*
 * Emulates the video adapter and its BIOS for the program. One static Adapter holds the chosen
 * Profile, a ROM image built from the profile's BIOS bytes with a VESA mode list placed in it,
 * three index/data register files and, on Tseng profiles, a segment-select register. A profile is
 * picked by name, directly or from QV_ADAPTER, and installing it rebuilds the ROM, resets the
 * registers and clears the recorded BIOS calls. int10 records every call and answers the VESA, ATI
 * and Paradise queries it knows. peek/peekb read the ROM as if it were mapped at segment C000h,
 * and the port handlers route the 3C4h, 3CEh and 3D4h pairs to their register files.
 */
#include "platform/vga/adapter.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/bytes.h"
#include "platform/host/host.h"
#include "platform/vga/ports.h"
#include "platform/vga/vga.h"

namespace vga {

// An empty 32 KB option ROM: the 55h AAh signature, then its length in 512-byte blocks (0x8000 /
// 512 = 64), with every other byte 0.
std::vector<uint8_t> blank_video_bios() {
    std::vector<uint8_t> rom(0x8000, 0);
    rom[0] = 0x55;
    rom[1] = 0xAA;
    rom[2] = uint8_t(rom.size() / 512); // length in 512-byte blocks
    return rom;
}

namespace {

constexpr uint16_t ROM_SEGMENT = 0xC000;
// Where the VESA BIOS keeps its mode list inside the ROM.
constexpr uint16_t VESA_MODE_LIST = 0x7E00;
// AL = 4Fh says the VBE function is supported; AH is 0 on success and 1 on failure.
constexpr uint16_t BIOS_OK = 0x004F, BIOS_FAILED = 0x014F;

constexpr uint8_t TRIDENT_VERSION = 0x0B, TRIDENT_MEMORY = 0x1F; // sequencer
constexpr uint8_t PARADISE_PR0A = 0x09;                          // graphics controller
constexpr uint8_t ET4000_TEST = 0x33;                            // CRTC
constexpr uint16_t TSENG_SEGMENT_SELECT = 0x3CD;

// is_family(Family::ati) finds the adapter by these texts at ROM offsets 31h and 40h, so any BIOS
// holding both counts as ATI.
const char ATI_ID[] = "761295520";
const char ATI_PRODUCT[] = "31";
const char PARADISE_ID[] = "WESTERN DIGITAL";

enum class Access : uint8_t { unused, read_only, read_write };

// One index/data register pair. Unused indices read FFh and ignore writes.
struct RegisterFile {
    // Selects which of the 256 registers the data port reads and writes.
    uint8_t index = 0;
    std::array<uint8_t, 256> value{};
    std::array<Access, 256> access{};

    void define(uint8_t at, Access how, uint8_t reset_value) {
        access[at] = how;
        value[at] = reset_value;
    }
    // A read-only register reads back its value, but write() leaves it unchanged.
    uint8_t read() const { return access[index] == Access::unused ? 0xFF : value[index]; }
    void write(uint8_t v) {
        if (access[index] == Access::read_write) value[index] = v;
    }
    // A snapshot of all 256 registers as read() would give them, with unused ones as FFh.
    std::array<uint8_t, 256> visible() const {
        std::array<uint8_t, 256> out;
        for (int i = 0; i < 256; ++i)
            out[i] = access[i] == Access::unused ? 0xFF : value[i];
        return out;
    }
};

struct Adapter {
    Profile profile;
    std::vector<uint8_t> rom; // the profile's BIOS with the VESA mode list placed in it
    RegisterFile sequencer, graphics, crtc;
    std::optional<uint8_t> segment_select; // present on Tseng chips only
    // Each int10 call's ax and bx, in call order, until the next install.
    std::vector<BiosCall> calls;
};

Adapter& adapter();

// Copies the text without its terminating NUL.
void put_text(std::vector<uint8_t>& rom, size_t at, const char* text) {
    std::memcpy(rom.data() + at, text, std::strlen(text));
}

bool has_text(const std::vector<uint8_t>& rom, size_t at, const char* text) {
    size_t n = std::strlen(text);
    // A ROM too short for the text gives false instead of a read past its end.
    return rom.size() >= at + n && std::memcmp(rom.data() + at, text, n) == 0;
}

void put_word(uint8_t* at, uint16_t v) {
    platform::put_le(at, v, 2);
}

// A mode with every field a 256-colour banked driver wants.
VesaMode vesa_256_mode(uint16_t number, uint16_t width, uint16_t height) {
    // Only the number and size are set; every other field keeps VesaMode's defaults.
    VesaMode mode;
    mode.number = number;
    mode.width = width;
    mode.height = height;
    return mode;
}

Profile vesa_profile() {
    Profile p;
    p.vesa_signature = "VESA";
    p.vesa_modes = {vesa_256_mode(0x100, 640, 400), vesa_256_mode(0x101, 640, 480),
                    vesa_256_mode(0x103, 800, 600), vesa_256_mode(0x105, 1024, 768),
                    vesa_256_mode(0x107, 1280, 1024)};
    // The ROM mode list gets the numbers in the same order as vesa_modes.
    for (const VesaMode& m : p.vesa_modes)
        p.vesa_mode_list.push_back(m.number);
    return p;
}

Profile ati_profile() {
    Profile p;
    put_text(p.bios, 0x31, ATI_ID);
    put_text(p.bios, 0x40, ATI_PRODUCT);
    // a 1 MB VGA Wonder: 320x200, 640x400, 640x480, 800x600, 1024x768 at 256 colours and
    // 1024x768 at 16 colours
    p.ati_modes = {0x13, 0x61, 0x62, 0x63, 0x64, 0x65};
    return p;
}

Profile paradise_profile() {
    Profile p;
    put_text(p.bios, 0x7D, PARADISE_ID);
    p.paradise = true;
    p.paradise_memory = 8; // 512 KB
    return p;
}

// Both values become read-only sequencer registers 0Bh and 1Fh when the registers are reset.
Profile trident_profile(uint8_t version, uint8_t memory) {
    Profile p;
    p.trident_version = version;
    p.trident_memory = memory;
    return p;
}

Profile tseng_profile(bool et4000) {
    Profile p;
    // et3000 is set for both Tseng profiles, so both get the segment-select register; et4000 also
    // adds CRTC register 33h.
    p.et3000 = true;
    p.et4000 = et4000;
    return p;
}

struct NamedProfile {
    const char* name;
    Profile (*make)();
};

// named_profile returns the first entry whose name matches; profile_names lists them in this
// order.
const NamedProfile named_profiles[] = {
    {"vesa", vesa_profile},
    {"vga", [] { return Profile{}; }},
    {"ati", ati_profile},
    {"trident", [] { return trident_profile(3, 3); }},   // 8900B, 1 MB
    {"tridentbr", [] { return trident_profile(1, 1); }}, // 8800BR, 512 KB
    {"paradise", paradise_profile},
    {"et4000", [] { return tseng_profile(true); }},
    {"et3000", [] { return tseng_profile(false); }},
};

// The names, separated by spaces.
std::string profile_names() {
    std::string names;
    for (const NamedProfile& entry : named_profiles)
        names += (names.empty() ? "" : " ") + std::string(entry.name);
    return names;
}

void reset_registers(Adapter& a) {
    const Profile& p = a.profile;
    // A fresh RegisterFile sets every index to 0 and every register to unused, so nothing survives
    // from the previous profile.
    a.sequencer = a.graphics = a.crtc = RegisterFile{};
    // The standard registers: sequencer 0-4, graphics 0-8 and CRTC 0-18h, all writable and reset
    // to 0.
    for (int i = 0; i <= 0x04; ++i)
        a.sequencer.define(uint8_t(i), Access::read_write, 0);
    for (int i = 0; i <= 0x08; ++i)
        a.graphics.define(uint8_t(i), Access::read_write, 0);
    for (int i = 0; i <= 0x18; ++i)
        a.crtc.define(uint8_t(i), Access::read_write, 0);
    if (p.trident_version) {
        a.sequencer.define(TRIDENT_VERSION, Access::read_only, *p.trident_version);
        a.sequencer.define(TRIDENT_MEMORY, Access::read_only, p.trident_memory);
    }
    if (p.paradise) a.graphics.define(PARADISE_PR0A, Access::read_write, 0);
    if (p.et4000) a.crtc.define(ET4000_TEST, Access::read_write, 0);
    // Without the register, segment_select_in reads FFh and segment_select_out does nothing.
    a.segment_select.reset();
    if (p.et3000 || p.et4000) a.segment_select = 0;
}

void place_vesa_mode_list(Adapter& a);

// Puts a profile in and its registers in their reset state.
void install(Adapter& a, const Profile& profile) {
    a.profile = profile;
    a.rom = profile.bios;
    // The ROM must reach at least VESA_MODE_LIST + 4 bytes before the list is placed; a larger
    // BIOS keeps its size, and the padding is FFh.
    a.rom.resize(std::max<size_t>(a.rom.size(), VESA_MODE_LIST + 4), 0xFF);
    place_vesa_mode_list(a);
    reset_registers(a);
    a.calls.clear();
}

void place_vesa_mode_list(Adapter& a) {
    size_t at = VESA_MODE_LIST;
    for (uint16_t number : a.profile.vesa_mode_list) {
        // Example: with a 7E04h-byte ROM, one number goes at 7E00h; then 7E02h + 4 > 7E04h, so the
        // loop stops and the end mark takes 7E02h.
        if (at + 4 > a.rom.size()) break; // keep room for the end mark
        put_word(a.rom.data() + at, number);
        at += 2;
    }
    // The FFFFh end mark is always written, even for an empty list.
    put_word(a.rom.data() + at, 0xFFFF);
}

bool vesa_present(const Profile& p) {
    // Only the exact text "VESA" counts here, while the info calls below answer for any signature
    // that is not empty.
    return p.vesa_signature == "VESA";
}

// VbeInfoBlock: signature, version 1.2, OEM string, capabilities, mode list, memory.
void vesa_controller_info(Regs& regs) {
    const Profile& p = adapter().profile;
    // With no signature, the registers stay as they were, so ax keeps 4F00h and never equals
    // BIOS_OK.
    if (p.vesa_signature.empty()) return;
    // int10 has checked that es_di is not null; the caller's buffer must hold 256 bytes.
    uint8_t* block = regs.es_di;
    std::memset(block, 0, 256);
    std::memcpy(block, p.vesa_signature.data(), std::min<size_t>(4, p.vesa_signature.size()));
    put_word(block + 4, 0x0102);
    // Far pointers are stored as offset then segment, so the OEM string is at C000:0000 and the
    // mode list at C000:7E00.
    put_word(block + 6, 0x0000); // OEM string: the ROM's first bytes
    put_word(block + 8, ROM_SEGMENT);
    put_word(block + 14, VESA_MODE_LIST);
    put_word(block + 16, ROM_SEGMENT);
    // Total memory in 64 KB units: 16 × 64 KB is 1 MB.
    put_word(block + 18, 16); // 1 MB
    regs.ax = BIOS_OK;
}

// ModeInfoBlock, the fields of VBE 1.2.
void vesa_mode_info(Regs& regs) {
    const Profile& p = adapter().profile;
    if (p.vesa_signature.empty()) return;
    // The VESA mode number comes in cx.
    auto mode = std::find_if(p.vesa_modes.begin(), p.vesa_modes.end(),
                             [&](const VesaMode& m) { return m.number == regs.cx; });
    if (mode == p.vesa_modes.end()) {
        regs.ax = BIOS_FAILED;
        return;
    }
    uint8_t* block = regs.es_di;
    std::memset(block, 0, 256);
    put_word(block + 0, mode->mode_attributes);
    block[2] = mode->window_A_attributes;
    put_word(block + 4, mode->window_granulity);
    put_word(block + 6, mode->window_size);
    // Window A's segment.
    put_word(block + 8, 0xA000);
    // Bytes per scan line: for example, 640 pixels at 8 bits gives 640.
    put_word(block + 16, uint16_t(mode->width * mode->bits_per_pixel / 8));
    put_word(block + 18, mode->width);
    put_word(block + 20, mode->height);
    // Character cell 8×16, one plane, the mode's bits per pixel, one bank, then the memory model.
    block[22] = 8;
    block[23] = 16;
    block[24] = 1;
    block[25] = mode->bits_per_pixel;
    block[26] = 1;
    block[27] = mode->memory_model;
    regs.ax = BIOS_OK;
}

void ati_mode_query(Regs& regs) {
    const Profile& p = adapter().profile;
    // The mode number comes in al; for an unknown mode, bp is left unchanged.
    uint8_t mode = uint8_t(regs.ax);
    bool available = std::find(p.ati_modes.begin(), p.ati_modes.end(), mode) != p.ati_modes.end();
    // Example: mode 62h gives bp = 0162h.
    if (available) regs.bp = uint16_t(0x0100 + mode); // where the BIOS keeps that mode's table
}

void paradise_memory_query(Regs& regs) {
    const Profile& p = adapter().profile;
    if (!p.paradise) return;
    // bh is kept and bl becomes 7Fh; paradise_memory goes to ch, and cl is 0.
    regs.bx = uint16_t((regs.bx & 0xFF00) | 0x7F);
    regs.cx = uint16_t(p.paradise_memory << 8);
}

Adapter& adapter() {
    // The static is built once, on first use, with the vesa profile; that name is always in
    // named_profiles.
    static Adapter a = [] {
        Adapter fresh;
        install(fresh, *named_profile("vesa"));
        return fresh;
    }();
    return a;
}

RegisterFile& register_file_at(uint16_t port) {
    Adapter& a = adapter();
    // Clearing bit 0 lets the index port and the data port (3C4h/3C5h) map to the same file.
    if ((port & ~1u) == 0x3C4) return a.sequencer;
    if ((port & ~1u) == 0x3CE) return a.graphics;
    return a.crtc; // 3D4h/3D5h: the port table sends no other port here
}

} // namespace

std::optional<Profile> named_profile(const std::string& name) {
    for (const NamedProfile& entry : named_profiles)
        if (name == entry.name) {
            Profile p = entry.make();
            // The name is stored exactly as it was asked for.
            p.name = name;
            return p;
        }
    return std::nullopt;
}

void use_profile(const Profile& profile) {
    install(adapter(), profile);
}

void reset_adapter() {
    use_profile(*named_profile("vesa"));
}

void use_profile_from_environment() {
    const char* chosen = std::getenv("QV_ADAPTER");
    // An unset or empty variable chooses vesa.
    std::string name = chosen && *chosen ? chosen : "vesa";
    std::optional<Profile> p = named_profile(name);
    if (!p) {
        // The message lists every known profile name.
        host::bad_setting("unknown QV_ADAPTER value \"" + name + "\" (known: " + profile_names() +
                          ")");
    }
    use_profile(*p);
}

const Profile& profile() {
    return adapter().profile;
}

Display detected_display() {
    return profile().display;
}

bool is_family(Family family) {
    const Profile& p = profile();
    switch (family) {
    case Family::tseng:
        return p.et3000 || p.et4000;
    case Family::paradise:
        return p.paradise;
    case Family::video7:
        return false; // no Video7 profile
    case Family::ati:
        return has_text(p.bios, 0x31, ATI_ID) && has_text(p.bios, 0x40, ATI_PRODUCT);
    case Family::trident:
        return p.trident_version.has_value();
    case Family::vesa:
        return vesa_present(p);
    }
    // Reached only for a Family value outside the cases above.
    return false;
}

uint8_t peekb(uint16_t segment, uint16_t offset) {
    const std::vector<uint8_t>& rom = adapter().rom;
    // Example: C000:7E00 and C7E0:0000 both give 7E00h; addresses below C0000h or past the ROM's
    // end read FFh.
    long linear = long(segment) * 16 + offset - long(ROM_SEGMENT) * 16;
    return linear >= 0 && linear < long(rom.size()) ? rom[size_t(linear)] : 0xFF;
}

uint16_t peek(uint16_t segment, uint16_t offset) {
    // The word is little-endian, and the second offset wraps at FFFFh because of the uint16_t
    // cast.
    return uint16_t(peekb(segment, offset) | peekb(segment, uint16_t(offset + 1)) << 8);
}

void int10(Regs& regs) {
    // The call is recorded before dispatch, so calls that get no answer are recorded too.
    adapter().calls.push_back({regs.ax, regs.bx});
    if (regs.ax == 0x4F00 && regs.es_di)
        vesa_controller_info(regs);
    else if (regs.ax == 0x4F01 && regs.es_di)
        vesa_mode_info(regs);
    else if ((regs.ax >> 8) == 0x12 && regs.bx == 0x5506)
        ati_mode_query(regs);
    else if (regs.ax == 0x007F && (regs.bx >> 8) == 0x0A)
        paradise_memory_query(regs);
}

const std::vector<BiosCall>& bios_calls() {
    return adapter().calls;
}

namespace ports {

uint8_t registers_in(uint16_t port) {
    RegisterFile& file = register_file_at(port);
    // An odd port is the data port and reads the selected register; an even port reads back the
    // index.
    return (port & 1) ? file.read() : file.index;
}

void registers_out(uint16_t port, uint8_t value) {
    RegisterFile& file = register_file_at(port);
    if (port & 1)
        file.write(value);
    else
        file.index = value;
}

uint8_t segment_select_in(uint16_t) {
    return adapter().segment_select.value_or(0xFF);
}

void segment_select_out(uint16_t, uint8_t value) {
    std::optional<uint8_t>& select = adapter().segment_select;
    if (select) select = value;
}

} // namespace ports

uint8_t read_register(uint16_t index_port, uint8_t index) {
    // The index is read first and restored afterwards, so the index the caller had selected is
    // unchanged.
    uint8_t saved = inportb(index_port);
    outportb(index_port, index);
    uint8_t value = inportb(uint16_t(index_port + 1));
    outportb(index_port, saved);
    return value;
}

void write_register(uint16_t index_port, uint8_t index, uint8_t value) {
    uint8_t saved = inportb(index_port);
    outportb(index_port, index);
    outportb(uint16_t(index_port + 1), value);
    outportb(index_port, saved);
}

RegisterState register_state() {
    // Each file's current index and the segment-select value (FFh when absent), then what every
    // register reads as.
    const Adapter& a = adapter();
    return {a.sequencer.index,     a.graphics.index,
            a.crtc.index,          a.segment_select.value_or(0xFF),
            a.sequencer.visible(), a.graphics.visible(),
            a.crtc.visible()};
}

} // namespace vga
