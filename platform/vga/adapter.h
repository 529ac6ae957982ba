// The emulated adapter's identity: the video BIOS (ROM image, mode queries, VESA BIOS
// Extension), the chip registers behind the sequencer, graphics-controller, CRTC and
// Tseng segment-select ports, and what detectgraph and the PCX toolkit see.
//
// Everything answers from one Profile. The program gets the one QV_ADAPTER names;
// tests build their own and install it with use_profile.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vga {

// What the graphics library's hardware detection finds.
enum class Display { none, mcga, vga };

// One mode as the VESA BIOS describes it (function 01h, mode information block).
struct VesaMode {
    uint16_t number = 0;
    uint16_t mode_attributes = 0x1B;    // supported, extended info, colour, graphics
    uint8_t window_A_attributes = 0x07; // present, readable, writable
    uint16_t window_granulity = 64;     // KB
    uint16_t window_size = 64;          // KB
    uint16_t width = 0, height = 0;
    uint8_t bits_per_pixel = 8;
    uint8_t memory_model = 4; // packed pixel
};

// A 32 KB video BIOS image holding only the option-ROM header (55h AAh, length).
std::vector<uint8_t> blank_video_bios();

struct Profile {
    std::string name;
    Display display = Display::vga;
    std::vector<uint8_t> bios = blank_video_bios(); // the ROM at C000:0000

    // ATI: the BIOS modes its mode query reports as available.
    std::vector<uint8_t> ati_modes;

    // VESA BIOS Extension: absent when vesa_signature is empty. The controller information
    // lists vesa_mode_list; function 01h answers for the modes of vesa_modes (listed or not).
    std::string vesa_signature;
    std::vector<uint16_t> vesa_mode_list;
    std::vector<VesaMode> vesa_modes;

    // Trident: the chip-version register (sequencer index 0Bh) and the memory-size code
    // (index 1Fh, low two bits). Without the chip both indices are unused and read FFh.
    std::optional<uint8_t> trident_version;
    uint8_t trident_memory = 0;

    // Paradise: PR0A (graphics-controller index 9) exists and reads 0 after reset, and the
    // BIOS answers its memory query.
    bool paradise = false;
    uint8_t paradise_memory = 0; // in 64 KB units

    // Tseng: the ET4000's CRTC register 33h and the segment-select port 3CDh keep what is
    // written to them.
    bool et4000 = false;
    bool et3000 = false; // segment select only (an ET4000 has it too)
};

// The named profiles QV_ADAPTER chooses from: vesa (the default), vga, ati, trident,
// tridentbr, paradise, et4000, et3000. nullopt for an unknown name.
std::optional<Profile> named_profile(const std::string& name);

// Installs a profile and puts its registers in their reset state.
void use_profile(const Profile& profile);
// Power-on: the vesa profile, registers reset.
void reset_adapter();
// Installs the profile QV_ADAPTER names (vesa when unset or empty). An unknown name is
// reported on stderr and ends the program with exit status 2.
void use_profile_from_environment();
// The profile in use.
const Profile& profile();

// What the graphics library's detectgraph reports.
Display detected_display();
// The Super VGA families, by what their chips and BIOSes show.
enum class Family { tseng, paradise, video7, ati, trident, vesa };
bool is_family(Family family);

// Real-mode memory as the detection routines read it: the ROM at C000:0000, FFh elsewhere.
uint8_t peekb(uint16_t segment, uint16_t offset);
uint16_t peek(uint16_t segment, uint16_t offset); // little-endian word

// Registers of a video BIOS call. es_di is the caller's buffer for calls that fill one
// (VESA functions 00h and 01h: 256 bytes).
struct Regs {
    uint16_t ax = 0, bx = 0, cx = 0, dx = 0, bp = 0;
    uint8_t* es_di = nullptr;
};
// The video BIOS (int 10h), its queries only: the Paradise memory query AX=007Fh BH=0Ah
// (BL=7Fh, CH = memory in 64 KB); the ATI mode query AH=12h BX=5506h (BP stays FFFFh
// unless mode AL is available); the VESA calls AX=4F00h and AX=4F01h with mode CX
// (AX=004Fh on success). Other calls leave the registers as they were; the graphics
// library, not the BIOS, sets the display modes.
void int10(Regs& regs);

// An indexed register through its index port (the data port follows it). The index
// register is put back afterwards.
uint8_t read_register(uint16_t index_port, uint8_t index);
void write_register(uint16_t index_port, uint8_t index, uint8_t value);

// The video BIOS calls made since the profile was installed (AX and BX on entry).
struct BiosCall {
    uint16_t ax, bx;
};
const std::vector<BiosCall>& bios_calls();

// Everything the register ports can show, for tests that check a probe left no trace.
struct RegisterState {
    uint8_t sequencer_index, graphics_index, crtc_index, segment_select;
    std::array<uint8_t, 256> sequencer, graphics, crtc;
    bool operator==(const RegisterState&) const = default;
};
RegisterState register_state();

} // namespace vga
