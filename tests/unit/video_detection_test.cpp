// The detection routines against emulated adapters: every routine on every kind of card.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/host/host.h"
#include "platform/vga/adapter.h"
#include "platform/vga/vga.h"
#include "src/video/ativw256.h"
#include "src/video/ativw768.h"
#include "src/video/mcvga256.h"
#include "src/video/par256.h"
#include "src/video/tri256.h"
#include "src/video/tribr256.h"
#include "src/video/tsng3256.h"
#include "src/video/tsng4256.h"
#include "src/video/vesa256.h"

namespace {

using qv::detect_ATI_VGA_Wonder_256, qv::detect_ATI_VGA_Wonder_768, qv::detect_TRIDENT_VGA,
    qv::detect_TRIDENTBR_VGA, qv::detect_MCGA_VGA_256, qv::detect_VESA_256, qv::detect_PARADISE_256,
    qv::detect_TSENG4000_256, qv::detect_TSENG3000_256;

// The routines in driver-table order (entries 1, 2, 3, 4, 5, 7, 8, 9, 10).
using Routine = int16_t (*)();
// The routines, ROUTINE_NAMES and each Results row share one order, and the tests index all three
// with the same r, so an entry added to one must be added to all three in the same place.
constexpr std::array<Routine, 9> ROUTINES = {
    detect_ATI_VGA_Wonder_256, detect_ATI_VGA_Wonder_768, detect_TRIDENT_VGA,
    detect_TRIDENTBR_VGA,      detect_MCGA_VGA_256,       detect_VESA_256,
    detect_PARADISE_256,       detect_TSENG4000_256,      detect_TSENG3000_256};
const char* const ROUTINE_NAMES[9] = {"ATI256", "ATI768",   "TRIDENT",   "TRIDENTBR", "MCGA_VGA",
                                      "VESA",   "PARADISE", "TSENG4000", "TSENG3000"};
using Results = std::array<int16_t, 9>;

// A routine returns this when the adapter is not its card, unlike values such as -1 in the ATI
// cases.
constexpr int16_t NO = -11; // the adapter is not the driver's

// The lookup is dereferenced without a check, so only names the adapter knows may be passed here.
vga::Profile named(const char* name) {
    return *vga::named_profile(name);
}

// Starts from a default profile and writes an ATI signature text at BIOS offset 31h and a
// two-character product code at 40h. The cases show that product "31" is recognised and "28" is
// not.
vga::Profile ati(std::vector<uint8_t> modes, const char* product = "31") {
    vga::Profile p;
    std::memcpy(p.bios.data() + 0x31, "761295520", 9);
    std::memcpy(p.bios.data() + 0x40, product, 2);
    p.ati_modes = std::move(modes);
    return p;
}

// Sets the version and memory code the Trident registers report. The cases show that only the low
// two bits of the memory code count: 0xFC answers like 0.
vga::Profile trident(uint8_t version, uint8_t memory) {
    vga::Profile p;
    p.trident_version = version;
    p.trident_memory = memory;
    return p;
}

// The cases show that both the text and the paradise flag are needed. With the default text offset
// of 7Dh the card is found. Placed at 194 the text ends at byte 200 and is still found, but placed
// at 195 it is not.
vga::Profile paradise(uint8_t memory, size_t text_at = 0x7D) {
    vga::Profile p;
    std::memcpy(p.bios.data() + text_at, "WESTERN", 7);
    p.paradise = true;
    p.paradise_memory = memory;
    return p;
}

// A VESA BIOS listing `listed`, with information for every candidate mode of the driver;
// `change` spoils (or not) mode 101h's information.
vga::Profile vesa(std::vector<uint16_t> listed,
                  std::function<void(vga::VesaMode&)> change = nullptr) {
    // Starting from the named "vesa" profile keeps its information records for the candidate
    // modes. Only the list the BIOS reports is replaced, and `change` is applied to mode 101h's
    // record alone.
    vga::Profile p = named("vesa");
    p.vesa_mode_list = std::move(listed);
    for (vga::VesaMode& m : p.vesa_modes)
        if (m.number == 0x101 && change) change(m);
    return p;
}

// The profile is a factory that the test calls itself, so each run builds a fresh profile, and the
// name becomes the test's suffix.
struct Case {
    const char* name;
    std::function<vga::Profile()> profile;
    Results expected;
};

std::ostream& operator<<(std::ostream& out, const Case& c) {
    return out << c.name;
}

// Columns: ATI256 ATI768 TRIDENT TRIDENTBR MCGA_VGA VESA PARADISE TSENG4000 TSENG3000.
// A VGA without a Trident reads FFh for the memory code, so the 8800BR routine says 2.
const Case CASES[] = {
    {"plain_vga", [] { return named("vga"); }, {NO, NO, NO, 2, 0, NO, NO, NO, NO}},
    {"default_vesa", [] { return named("vesa"); }, {NO, NO, NO, 2, 0, 4, NO, NO, NO}},

    {"ati_1MB", [] { return named("ati"); }, {4, 0, NO, 2, 0, NO, NO, NO, NO}},
    {"ati_up_to_800x600", [] { return ati({0x13, 0x61, 0x62, 0x63, 0x65}); },
     {3, 0, NO, 2, 0, NO, NO, NO, NO}},
    {"ati_up_to_640x480", [] { return ati({0x13, 0x61, 0x62}); }, {2, -1, NO, 2, 0, NO, NO, NO, NO}},
    {"ati_up_to_640x400", [] { return ati({0x13, 0x61}); }, {1, -1, NO, 2, 0, NO, NO, NO, NO}},
    {"ati_320x200_only", [] { return ati({0x13}); }, {0, -1, NO, 2, 0, NO, NO, NO, NO}},
    {"ati_highest_counts_not_a_run", [] { return ati({0x13, 0x63}); },
     {3, -1, NO, 2, 0, NO, NO, NO, NO}},
    {"ati_16_colour_mode_only", [] { return ati({0x65}); }, {-1, 0, NO, 2, 0, NO, NO, NO, NO}},
    {"ati_no_modes", [] { return ati({}); }, {-1, -1, NO, 2, 0, NO, NO, NO, NO}},
    {"ati_other_product", [] { return ati({0x13, 0x64, 0x65}, "28"); },
     {NO, NO, NO, 2, 0, NO, NO, NO, NO}},

    {"trident_named", [] { return named("trident"); }, {NO, NO, 4, 2, 0, NO, NO, NO, NO}},
    {"tridentbr_named", [] { return named("tridentbr"); }, {NO, NO, NO, 2, 0, NO, NO, NO, NO}},
    {"trident_v3_768K", [] { return trident(3, 2); }, {NO, NO, 4, 2, 0, NO, NO, NO, NO}},
    {"trident_v3_512K", [] { return trident(3, 1); }, {NO, NO, 3, 2, 0, NO, NO, NO, NO}},
    {"trident_v3_256K", [] { return trident(3, 0); }, {NO, NO, 1, 1, 0, NO, NO, NO, NO}},
    {"trident_v2_1M", [] { return trident(2, 3); }, {NO, NO, 2, 2, 0, NO, NO, NO, NO}},
    {"trident_v2_256K", [] { return trident(2, 0); }, {NO, NO, 1, 1, 0, NO, NO, NO, NO}},
    {"trident_v15_1M", [] { return trident(15, 3); }, {NO, NO, 4, 2, 0, NO, NO, NO, NO}},
    {"trident_v16_reads_as_0", [] { return trident(16, 3); }, {NO, NO, NO, 2, 0, NO, NO, NO, NO}},
    {"trident_v1_is_8800BR", [] { return trident(1, 0); }, {NO, NO, NO, 1, 0, NO, NO, NO, NO}},
    {"trident_memory_high_bits_ignored", [] { return trident(3, 0xFC); },
     {NO, NO, 1, 1, 0, NO, NO, NO, NO}},

    {"paradise_named_512K", [] { return named("paradise"); }, {NO, NO, NO, 2, 0, NO, 3, NO, NO}},
    {"paradise_1M", [] { return paradise(16); }, {NO, NO, NO, 2, 0, NO, 3, NO, NO}},
    {"paradise_448K", [] { return paradise(7); }, {NO, NO, NO, 2, 0, NO, 2, NO, NO}},
    {"paradise_320K", [] { return paradise(5); }, {NO, NO, NO, 2, 0, NO, 2, NO, NO}},
    {"paradise_256K", [] { return paradise(4); }, {NO, NO, NO, 2, 0, NO, 1, NO, NO}},
    {"paradise_text_ends_at_byte_200", [] { return paradise(8, 194); },
     {NO, NO, NO, 2, 0, NO, 3, NO, NO}},
    {"paradise_text_past_byte_200", [] { return paradise(8, 195); },
     {NO, NO, NO, 2, 0, NO, NO, NO, NO}},
    {"western_text_without_pr0a",
     [] {
         // Keeps the WESTERN text but clears the flag, to show that the text alone is not enough.
         vga::Profile p = paradise(8);
         p.paradise = false;
         return p;
     },
     {NO, NO, NO, 2, 0, NO, NO, NO, NO}},

    {"et4000", [] { return named("et4000"); }, {NO, NO, NO, 2, 0, NO, NO, 3, NO}},
    {"et3000", [] { return named("et3000"); }, {NO, NO, NO, 2, 0, NO, NO, NO, 2}},

    {"vesa_only_101h", [] { return vesa({0x101}); }, {NO, NO, NO, 2, 0, 1, NO, NO, NO}},
    {"vesa_listing_other_modes_only", [] { return vesa({0x102, 0x104, 0x106}); },
     {NO, NO, NO, 2, 0, NO, NO, NO, NO}},
    {"vesa_101h_unsupported",
     [] { return vesa({0x100, 0x101}, [](vga::VesaMode& m) { m.mode_attributes &= ~1; }); },
     {NO, NO, NO, 2, 0, 0, NO, NO, NO}},
    {"vesa_101h_window_read_only",
     [] { return vesa({0x100, 0x101}, [](vga::VesaMode& m) { m.window_A_attributes = 0x03; }); },
     {NO, NO, NO, 2, 0, 0, NO, NO, NO}},
    {"vesa_101h_no_window_a",
     [] { return vesa({0x100, 0x101}, [](vga::VesaMode& m) { m.window_A_attributes = 0x06; }); },
     {NO, NO, NO, 2, 0, 0, NO, NO, NO}},
    {"vesa_101h_granularity_48K",
     [] { return vesa({0x100, 0x101}, [](vga::VesaMode& m) { m.window_granulity = 48; }); },
     {NO, NO, NO, 2, 0, 0, NO, NO, NO}},
    {"vesa_101h_granularity_128K",
     [] { return vesa({0x100, 0x101}, [](vga::VesaMode& m) { m.window_granulity = 128; }); },
     {NO, NO, NO, 2, 0, 0, NO, NO, NO}},
    {"vesa_101h_granularity_0",
     [] { return vesa({0x100, 0x101}, [](vga::VesaMode& m) { m.window_granulity = 0; }); },
     {NO, NO, NO, 2, 0, 0, NO, NO, NO}},
    {"vesa_101h_granularity_4K",
     [] { return vesa({0x100, 0x101}, [](vga::VesaMode& m) { m.window_granulity = 4; }); },
     {NO, NO, NO, 2, 0, 1, NO, NO, NO}},
    {"vesa_101h_window_32K",
     [] { return vesa({0x100, 0x101}, [](vga::VesaMode& m) { m.window_size = 32; }); },
     {NO, NO, NO, 2, 0, 0, NO, NO, NO}},
    {"vesa_101h_planar",
     [] { return vesa({0x100, 0x101}, [](vga::VesaMode& m) { m.memory_model = 3; }); },
     {NO, NO, NO, 2, 0, 0, NO, NO, NO}},
    {"vesa_101h_model_unreported",
     [] {
         // With bit 1 of the attributes cleared, a planar model no longer rejects the mode, and
         // the routine answers 1 as in the 4K case.
         return vesa({0x100, 0x101}, [](vga::VesaMode& m) {
             m.memory_model = 3;
             m.mode_attributes &= ~2; // no extended fields: the model byte means nothing
         });
     },
     {NO, NO, NO, 2, 0, 1, NO, NO, NO}},
    {"vesa_101h_listed_without_information",
     [] {
         // 101h stays in the mode list, but the BIOS has no information to return for it, so only
         // 100h fits and the routine answers 0.
         vga::Profile p = vesa({0x100, 0x101});
         std::erase_if(p.vesa_modes, [](const vga::VesaMode& m) { return m.number == 0x101; });
         return p;
     },
     {NO, NO, NO, 2, 0, 0, NO, NO, NO}},
    {"vesa_only_failing_mode", [] { return vesa({0x101}, [](vga::VesaMode& m) { m.window_size = 16; }); },
     {NO, NO, NO, 2, 0, NO, NO, NO, NO}},
    {"vesa_wrong_signature",
     [] {
         // Any signature other than "VESA" makes the routine answer NO.
         vga::Profile p = named("vesa");
         p.vesa_signature = "VBE2";
         return p;
     },
     {NO, NO, NO, 2, 0, NO, NO, NO, NO}},

    {"mcga",
     [] {
         // An MCGA still passes the MCGA_VGA routine, which answers 0. Only Display::none, in the
         // next case, makes it answer NO.
         vga::Profile p = named("et4000");
         p.display = vga::Display::mcga;
         return p;
     },
     {NO, NO, NO, 2, 0, NO, NO, NO, NO}},
    {"no_vga_at_all",
     [] {
         vga::Profile p = named("et4000");
         p.display = vga::Display::none;
         return p;
     },
     {NO, NO, NO, 2, NO, NO, NO, NO, NO}},
};

// Each test installs its own adapter; the next test starts on the power-on one.

class Detection : public testing::TestWithParam<Case> {};

// All nine routines run one after another on the same adapter. This works only because each
// routine leaves the registers as it found them, which the Probes test checks.
TEST_P(Detection, EveryRoutineAnswersAsTheCardIs) {
    vga::use_profile(GetParam().profile());
    for (size_t r = 0; r < ROUTINES.size(); ++r)
        EXPECT_EQ(ROUTINES[r](), GetParam().expected[r]) << ROUTINE_NAMES[r];
}

// The case names become test names, so they must stay unique and use only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Adapters, Detection, testing::ValuesIn(CASES),
                         [](const auto& c) { return std::string(c.param.name); });

// What the VESA routine keeps of its enquiry: which candidates the BIOS could describe and
// which of those fit.
using DetectionVesa = testing::Test;

// The BIOS lists 100h, 101h and 105h. Mode 101h's window is shrunk to 32 and 105h's information is
// removed.
TEST_F(DetectionVesa, ModeInfoRecordsWhatTheBiosSaid) {
    vga::Profile p = vesa({0x100, 0x101, 0x105}, [](vga::VesaMode& m) { m.window_size = 32; });
    std::erase_if(p.vesa_modes, [](const vga::VesaMode& m) { return m.number == 0x105; });
    vga::use_profile(p);
    EXPECT_EQ(detect_VESA_256(), 0);
    // Only entry 0 fits. Entry 1 was read but failed on its window size, and no other entry was
    // read at all.
    const bool works[5] = {true, false, false, false, false};
    const bool read[5] = {true, true, false, false, false};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(qv::mode_info[i].mode_works, works[i]) << i;
        EXPECT_EQ(qv::mode_info[i].read_ok, read[i]) << i;
    }

    // mode_info is shared state. A run on a card without a VESA BIOS clears every entry instead of
    // keeping the last card's results.
    vga::use_profile(named("vga")); // a second run forgets the first
    EXPECT_EQ(detect_VESA_256(), NO);
    for (const qv::mode_info_rec& m : qv::mode_info)
        EXPECT_FALSE(m.mode_works || m.read_ok);
}

// The same names, in the same order, as the list in the adapter test's unknown-value message.
const char* const PROFILE_NAMES[] = {"vesa",      "vga",      "ati",    "trident",
                                     "tridentbr", "paradise", "et4000", "et3000"};

// Registers set to values other than their reset state, so that a probe writing its own
// guess back instead of the saved value shows.
void dirty_registers() {
    // ET4000 index 33h gets a value that differs from its reset state.
    vga::write_register(0x3D4, 0x33, 0x0C);
    vga::outportb(0x3CD, 0x3F);
    vga::write_register(0x3CE, 0x09, 0x00);
    // These three writes set only index ports. A probe that selects its own index and leaves it
    // selected would therefore change register_state.
    vga::outportb(0x3C4, 0x02);
    vga::outportb(0x3CE, 0x05);
    vga::outportb(0x3D4, 0x11);
}

class Probes : public testing::TestWithParam<const char*> {};

TEST_P(Probes, LeaveRegistersAndDisplayModeAsTheyWere) {
    vga::use_profile(named(GetParam()));
    // A 640x480 mode and one marked pixel are set, so a probe that changed the mode would show up
    // as a different size or a lost pixel.
    vga::set_mode(640, 480);
    vga::screen().pixels[1000] = 7;
    dirty_registers();
    // The snapshot is taken after the dirtying, so each routine is compared with these values
    // rather than with the reset ones.
    const vga::RegisterState before = vga::register_state();
    // Each routine is compared on its own, so a failure names the routine that disturbed the
    // registers.
    for (size_t r = 0; r < ROUTINES.size(); ++r) {
        ROUTINES[r]();
        EXPECT_EQ(vga::register_state(), before) << ROUTINE_NAMES[r];
    }
    EXPECT_EQ(vga::screen().width, 640);
    EXPECT_EQ(vga::screen().height, 480);
    EXPECT_EQ(vga::screen().pixels[1000], 7);
    // Only the BIOS's queries were used: nothing that sets a mode.
    for (const vga::BiosCall& call : vga::bios_calls()) {
        // The only calls accepted are 4F00h and 4F01h, AH 12h with BX 5506h, and AX 007Fh with BH
        // 0Ah. Any other call in the record fails the test and is printed in hex.
        bool query = call.ax == 0x4F00 || call.ax == 0x4F01 ||
                     ((call.ax >> 8) == 0x12 && call.bx == 0x5506) ||
                     (call.ax == 0x007F && (call.bx >> 8) == 0x0A);
        EXPECT_TRUE(query) << std::hex << call.ax << " " << call.bx;
    }
    vga::set_mode(0, 0);
}

// Runs once for each named profile.
INSTANTIATE_TEST_SUITE_P(NamedProfiles, Probes, testing::ValuesIn(PROFILE_NAMES));

} // namespace
