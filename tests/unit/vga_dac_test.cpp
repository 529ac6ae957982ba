// The DAC through its ports, and the default palette a mode set loads.
#include <gtest/gtest.h>

#include <array>

#include "platform/graphics/graphics.h"
#include "platform/host/host.h"
#include "platform/machine.h"
#include "platform/vga/vga.h"

namespace {

using Rgb = std::array<uint8_t, 3>;

// Each test gets a fresh machine, so DAC contents and its read and write indices never carry over
// from an earlier test.
class Dac : public testing::Test {
  protected:
    // The reset has to run before any test writes, or the auto-incrementing indices would start
    // wherever the previous test left them.
    void SetUp() override { platform::reset(); }
    // Reads the stored table directly, not through the ports, so checking an entry does not move
    // the DAC's read index.
    Rgb entry(int k) { return vga::screen().dac[static_cast<size_t>(k)]; }
    // Setting 0x3C7 picks the entry to read, and three reads of 0x3C9 return its red, green and
    // blue in that order.
    Rgb read_entry(uint8_t k) {
        vga::outportb(0x3C7, k);
        Rgb rgb;
        for (auto& v : rgb)
            v = vga::inportb(0x3C9);
        return rgb;
    }
};

// Entry 5 gets 1, 2, 3 and entry 6 gets 0xFF, 64 and 0x80|33; only the low six bits are kept, so
// entry 6 holds 63, 0 and 33, and the index ends at 7.
TEST_F(Dac, WritesAutoIncrementAndKeepSixBits) {
    vga::outportb(0x3C8, 5);
    for (uint8_t v : {1, 2, 3, 0xFF, 64, 0x80 | 33})
        vga::outportb(0x3C9, v);
    EXPECT_EQ(entry(5), (Rgb{1, 2, 3}));
    EXPECT_EQ(entry(6), (Rgb{63, 0, 33}));
    EXPECT_EQ(vga::inportb(0x3C8), 7) << "the write index moved on";
}

// Once entry 255's third component is written, the index wraps to entry 0, which takes the next
// three values.
TEST_F(Dac, IndexWrapsFrom255To0) {
    vga::outportb(0x3C8, 255);
    for (uint8_t v : {10, 11, 12, 20, 21, 22})
        vga::outportb(0x3C9, v);
    EXPECT_EQ(entry(255), (Rgb{10, 11, 12}));
    EXPECT_EQ(entry(0), (Rgb{20, 21, 22}));
}

TEST_F(Dac, ReadsFollowTheReadIndexOnly) {
    vga::screen().dac[40] = {1, 2, 3};
    vga::screen().dac[41] = {4, 5, 6};
    vga::outportb(0x3C7, 40);
    // 0x3C7 reads back 3 once a read index has been set.
    EXPECT_EQ(vga::inportb(0x3C7), 3) << "read mode";
    vga::outportb(0x3C8, 100); // a write index set meanwhile does not disturb reading
    std::array<uint8_t, 6> got;
    for (auto& v : got)
        v = vga::inportb(0x3C9);
    EXPECT_EQ(got, (std::array<uint8_t, 6>{1, 2, 3, 4, 5, 6}));
    // The same port now reads 0, which the test calls write mode.
    EXPECT_EQ(vga::inportb(0x3C7), 0) << "write mode";
}

// 16 + 63 lands on entry 79, and 256 + 3 keeps only its low byte, entry 3; the 70 keeps its low
// six bits, 70 & 63 = 6.
TEST_F(Dac, SetRgbPaletteWritesThroughTheSamePorts) {
    bgi::setrgbpalette(16 + 63, 63, 63, 63);
    bgi::setrgbpalette(256 + 3, 70, 1,
                       2); // the low byte of the entry, the low 6 bits of each value
    EXPECT_EQ(read_entry(79), (Rgb{63, 63, 63}));
    EXPECT_EQ(read_entry(3), (Rgb{6, 1, 2}));
}

struct PaletteCase {
    int entry;
    Rgb rgb;
};

TEST_F(Dac, DefaultPaletteIsTheVgaOne) {
    const PaletteCase cases[] = {
        {0, {0, 0, 0}},    {1, {0, 0, 42}},    {4, {42, 0, 0}},     {6, {42, 21, 0}},
        {7, {42, 42, 42}}, {8, {21, 21, 21}},  {14, {63, 63, 21}},  {15, {63, 63, 63}},
        {16, {0, 0, 0}},   {23, {24, 24, 24}}, {31, {63, 63, 63}},  {32, {0, 0, 63}},
        {36, {63, 0, 63}}, {40, {63, 0, 0}},   {44, {63, 63, 0}},   {48, {0, 63, 0}},
        {52, {0, 63, 63}}, {55, {0, 16, 63}},  {56, {31, 31, 63}},  {80, {45, 45, 63}},
        {104, {0, 0, 28}}, {176, {0, 0, 16}},  {247, {11, 12, 16}}, {248, {0, 0, 0}},
        {255, {0, 0, 0}},
    };
    // Every entry is filled with 9s first, so any entry the loader skipped shows as 9 instead of
    // passing because it happened to be zero.
    for (auto& e : vga::screen().dac)
        e = {9, 9, 9};
    vga::load_default_palette();
    for (const PaletteCase& c : cases)
        EXPECT_EQ(entry(c.entry), c.rgb) << "entry " << c.entry;
}

} // namespace
