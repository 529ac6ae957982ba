// The emulated adapter's profiles as the graphics library and the PCX toolkit see them,
// and how QV_ADAPTER chooses one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/gxkit/gxkit.h"
#include "platform/vga/adapter.h"
#include "platform/vga/vga.h"

namespace {

// Each test installs its own adapter; the next test starts on the power-on one.
using Adapter = testing::Test;

struct Families {
    const char* profile;
    bool tseng, paradise, video7, ati, trident, vesa;
};

std::ostream& operator<<(std::ostream& out, const Families& f) {
    return out << f.profile;
}

class DisplayFamilies : public testing::TestWithParam<Families> {};

TEST_P(DisplayFamilies, OnlyTheCardsOwnFamilyBesidesTheStandardTypes) {
    const Families& f = GetParam();
    vga::use_profile(*vga::named_profile(f.profile));
    EXPECT_EQ(vga::detected_display(), vga::Display::vga);
    using vga::Family;
    EXPECT_EQ(vga::is_family(Family::tseng), f.tseng);
    EXPECT_EQ(vga::is_family(Family::paradise), f.paradise);
    EXPECT_EQ(vga::is_family(Family::video7), f.video7);
    EXPECT_EQ(vga::is_family(Family::ati), f.ati);
    EXPECT_EQ(vga::is_family(Family::trident), f.trident);
    EXPECT_EQ(vga::is_family(Family::vesa), f.vesa);
    // and the PCX toolkit's display types follow
    auto offers = [](int type) { return gx::gxVerifyDisplayType(type) == gx::gxSUCCESS; };
    EXPECT_EQ(offers(12), f.tseng);
    EXPECT_EQ(offers(17), f.paradise);
    EXPECT_EQ(offers(20), f.video7);
    EXPECT_EQ(offers(24), f.ati);
    EXPECT_EQ(offers(33), f.trident);
    EXPECT_EQ(offers(37), f.vesa);
    EXPECT_TRUE(offers(8)); // a standard VGA type
}

INSTANTIATE_TEST_SUITE_P(
    NamedProfiles, DisplayFamilies,
    testing::Values(Families{"vesa", 0, 0, 0, 0, 0, 1}, Families{"vga", 0, 0, 0, 0, 0, 0},
                    Families{"ati", 0, 0, 0, 1, 0, 0}, Families{"trident", 0, 0, 0, 0, 1, 0},
                    Families{"tridentbr", 0, 0, 0, 0, 1, 0}, Families{"paradise", 0, 1, 0, 0, 0, 0},
                    Families{"et4000", 1, 0, 0, 0, 0, 0}, Families{"et3000", 1, 0, 0, 0, 0, 0}),
    [](const auto& c) { return std::string(c.param.profile); });

TEST_F(Adapter, WithoutAVgaNoDisplayTypeVerifies) {
    vga::Profile p = *vga::named_profile("vesa");
    p.display = vga::Display::none;
    vga::use_profile(p);
    EXPECT_EQ(vga::detected_display(), vga::Display::none);
    EXPECT_EQ(gx::gxVerifyDisplayType(37), gx::gxERR_NOTSUPPORTED);
    EXPECT_EQ(gx::gxVerifyDisplayType(8), gx::gxERR_NOTSUPPORTED);
}

// Sets QV_ADAPTER for one test and puts back what the run was started with.
class QvAdapter : public Adapter {
  protected:
    void SetUp() override {
        if (const char* v = std::getenv("QV_ADAPTER")) saved = v;
    }
    void TearDown() override {
        if (saved)
            setenv("QV_ADAPTER", saved->c_str(), 1);
        else
            unsetenv("QV_ADAPTER");
    }
    std::optional<std::string> saved;
};

TEST_F(QvAdapter, ChoosesTheProfileVesaByDefault) {
    setenv("QV_ADAPTER", "et3000", 1);
    vga::use_profile_from_environment();
    EXPECT_EQ(vga::profile().name, "et3000");
    setenv("QV_ADAPTER", "", 1);
    vga::use_profile_from_environment();
    EXPECT_EQ(vga::profile().name, "vesa");
    unsetenv("QV_ADAPTER");
    vga::use_profile_from_environment();
    EXPECT_EQ(vga::profile().name, "vesa");
}

using QvAdapterDeathTest = QvAdapter;

TEST_F(QvAdapterDeathTest, UnknownNameEndsWithStatus2) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    setenv("QV_ADAPTER", "cirrus", 1);
    EXPECT_EXIT(vga::use_profile_from_environment(), testing::ExitedWithCode(2),
                "unknown QV_ADAPTER value \"cirrus\" \\(known: vesa vga ati trident tridentbr "
                "paradise et4000 et3000\\)");
}

TEST_F(Adapter, RomIsReadWhereItLies) {
    vga::use_profile(*vga::named_profile("ati"));
    EXPECT_EQ(vga::peek(0xC000, 0), 0xAA55);  // option-ROM signature
    EXPECT_EQ(vga::peekb(0xC003, 0x01), '7'); // C003:0001 is C000:0031
    EXPECT_EQ(vga::peekb(0xB800, 0), 0xFF);   // below the ROM
    EXPECT_EQ(vga::peekb(0xC800, 0), 0xFF);   // past its 32 KB
}

// The chip registers sit behind the same port functions as the DAC.
TEST_F(Adapter, RegistersThroughThePorts) {
    vga::use_profile(*vga::named_profile("et4000"));
    vga::outportb(0x3D4, 0x33);
    vga::outportb(0x3D5, 0x0A);
    EXPECT_EQ(vga::inportb(0x3D4), 0x33);
    EXPECT_EQ(vga::inportb(0x3D5), 0x0A);
    vga::outportb(0x3D4, 0x40); // no register there: writes vanish, reads float
    vga::outportb(0x3D5, 0x12);
    EXPECT_EQ(vga::inportb(0x3D5), 0xFF);

    vga::use_profile(*vga::named_profile("vga"));
    vga::outportb(0x3CD, 0x21);
    EXPECT_EQ(vga::inportb(0x3CD), 0xFF);
    EXPECT_EQ(vga::read_register(0x3C4, 0x0B), 0xFF); // no Trident version
}

TEST_F(Adapter, VesaControllerInformation) {
    vga::use_profile(*vga::named_profile("vesa"));
    uint8_t block[256];
    vga::Regs regs;
    regs.ax = 0x4F00;
    regs.es_di = block;
    vga::int10(regs);
    ASSERT_EQ(regs.ax, 0x004F);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(block), 4), "VESA");
    uint16_t offset = uint16_t(block[14] | block[15] << 8);
    uint16_t segment = uint16_t(block[16] | block[17] << 8);
    const uint16_t listed[] = {0x100, 0x101, 0x103, 0x105, 0x107, 0xFFFF};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(vga::peek(segment, uint16_t(offset + 2 * i)), listed[i]);

    vga::use_profile(*vga::named_profile("vga"));
    regs.ax = 0x4F00;
    vga::int10(regs);
    EXPECT_EQ(regs.ax, 0x4F00); // no VESA BIOS: the call is not understood
}

} // namespace
