// The PCX toolkit on the in-memory screen: display types, reading every format it takes,
// refusing the rest without drawing outside the target, and writing complete files only.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "platform/gxkit/gxkit.h"
#include "platform/host/host.h"
#include "platform/machine.h"
#include "platform/vga/adapter.h"
#include "platform/vga/vga.h"
#include "tests/unit/pcx_support.h"
#include "tests/unit/test_support.h"

namespace {

using namespace pcx_support;

// Each of the six codes 12, 17, 20, 24, 33 and 37 must name a 640x480 type with 8 colour bits.
// Code 0 has no entry. One plane of 8 bits maps to a 320x200 type whose code is at most 25.
TEST(GxDisplayTypes, TableHoldsTheFamiliesAndTheStandardModes) {
    for (int code : {12, 17, 20, 24, 33, 37}) {
        const gx::DisplayType* t = gx::find_display_type(code);
        ASSERT_NE(t, nullptr) << code;
        EXPECT_EQ(t->width, 640);
        EXPECT_EQ(t->height, 480);
        EXPECT_EQ(t->colour_bits, 8);
    }
    const gx::DisplayType* vga256 = gx::find_display_type(gx::gxMapDisplayType(1, 8));
    ASSERT_NE(vga256, nullptr);
    EXPECT_LE(vga256->code, 25);
    EXPECT_EQ(vga256->width, 320);
    EXPECT_EQ(vga256->height, 200);
    EXPECT_EQ(gx::find_display_type(0), nullptr);
}

// Under the vesa profile, every listed type returns 0 from both verify and set, except the five
// codes 12, 17, 20, 24 and 33, which return gxERR_NOTSUPPORTED. Code 37 is not among the five, so
// it is accepted. Codes with no table entry, such as 99 and -1, return gxERR_TYPE instead.
TEST(GxDisplayTypes, VesaProfileOffersVesaAndTheStandardTypes) {
    platform::reset();
    vga::use_profile(*vga::named_profile("vesa"));
    for (const gx::DisplayType& t : gx::display_types()) {
        const bool family =
            t.code == 12 || t.code == 17 || t.code == 20 || t.code == 24 || t.code == 33;
        EXPECT_EQ(gx::gxVerifyDisplayType(t.code), family ? gx::gxERR_NOTSUPPORTED : 0) << t.name;
        EXPECT_EQ(gx::gxSetDisplay(t.code), family ? gx::gxERR_NOTSUPPORTED : 0) << t.name;
    }
    EXPECT_EQ(gx::gxVerifyDisplayType(99), gx::gxERR_TYPE);
    EXPECT_EQ(gx::gxSetDisplay(-1), gx::gxERR_TYPE);
}

// Every profile must accept the mapped 320x200 256-colour type. Only the family the profile names
// is checked against the six codes. For "vga", family 0 equals none of the six, so no code is
// skipped and all six must be refused.
TEST(GxDisplayTypes, EachProfileOffersItsOwnFamily) {
    struct Case {
        const char* profile;
        int family; // 0: none of the six
    };
    for (Case c : {Case{"vga", 0}, Case{"ati", 24}, Case{"trident", 33}, Case{"tridentbr", 33},
                   Case{"paradise", 17}, Case{"et4000", 12}, Case{"et3000", 12}}) {
        SCOPED_TRACE(c.profile);
        platform::reset();
        vga::use_profile(*vga::named_profile(c.profile));
        EXPECT_EQ(gx::gxSetDisplay(gx::gxMapDisplayType(1, 8)), 0);
        for (int family : {12, 17, 20, 24, 33, 37}) {
            if (family != c.family && c.family != 0) continue; // other families vary by chip
            EXPECT_EQ(gx::gxVerifyDisplayType(family) == 0, family == c.family) << family;
        }
    }
    vga::use_profile(*vga::named_profile("vesa")); // the default, for the tests after this
}

// Each planes-by-bits shape must map to a type with the listed colour bits. For example, 3 planes
// of 1 bit hold 8 colours, which the smallest offered mode covers with 4 bits. 3 planes of 8 bits
// and 0 planes both give a negative result.
TEST(GxDisplayTypes, MapFindsTheSmallestModeHoldingTheColours) {
    struct Case {
        int nplanes, bitpx, colour_bits;
    };
    for (Case c : {Case{1, 1, 1}, Case{1, 2, 2}, Case{2, 1, 2}, Case{3, 1, 4}, Case{4, 1, 4},
                   Case{1, 4, 4}, Case{1, 8, 8}}) {
        const gx::DisplayType* t = gx::find_display_type(gx::gxMapDisplayType(c.nplanes, c.bitpx));
        ASSERT_NE(t, nullptr) << c.nplanes << "x" << c.bitpx;
        EXPECT_EQ(t->colour_bits, c.colour_bits) << c.nplanes << "x" << c.bitpx;
    }
    EXPECT_LT(gx::gxMapDisplayType(3, 8), 0);
    EXPECT_LT(gx::gxMapDisplayType(0, 8), 0);
}

TEST(GxDisplayTypes, SetModeSwitchesTheHostAndLoadsTheDefaultPalette) {
    platform::reset();
    vga::use_profile(*vga::named_profile("vesa"));
    ASSERT_EQ(gx::gxSetDisplay(gx::gxMapDisplayType(1, 8)), 0);
    // Writing a stray colour into entry 1 first proves that gxSetMode reloads the palette rather
    // than leaving the earlier DAC in place.
    vga::screen().dac[1] = {5, 6, 7};
    ASSERT_EQ(gx::gxSetMode(1), 0);
    EXPECT_EQ(vga::screen().width, 320);
    EXPECT_EQ(vga::screen().height, 200);
    const std::array<uint8_t, 3> blue{0, 0, 42};
    EXPECT_EQ(vga::screen().dac[1], blue);
    // Only modes 0 and 1 are expected to work here; mode 2 is refused with gxERR_MODE, and mode 0
    // leaves a screen of width 0.
    EXPECT_EQ(gx::gxSetMode(2), gx::gxERR_MODE);
    ASSERT_EQ(gx::gxSetMode(0), 0);
    EXPECT_EQ(vga::screen().width, 0);
}

// A null buffer and a 16-byte buffer are both refused with gxERR_BUFFER.
TEST(GxBuffer, RefusesNoneOrTooSmall) {
    static uint8_t small[16];
    EXPECT_EQ(gx::gxSetBuffer(nullptr, 10000), gx::gxERR_BUFFER);
    EXPECT_EQ(gx::gxSetBuffer(small, sizeof small), gx::gxERR_BUFFER);
}

// Every test starts from a screen set up with 0xEE, the value touched_outside later compares
// against. Files are named by relative path, and some tests count the entries in ".", so those
// counts see only what each test creates.
class PcxFiles : public testing::Test {
  protected:
    test_support::TempFolder folder;
    void SetUp() override { vesa_screen(0xEE); }
};

TEST_F(PcxFiles, HeaderFieldsAndFileType) {
    struct Case {
        PcxShape shape;
        int colour_bits, width, height; // of the type expected
    };
    // A 321-pixel-wide 256-colour picture no longer fits 320x200, so the 640x480 type is chosen. A
    // 300x150 mono picture lands on a 640x200 type.
    const Case cases[] = {
        {{.width = 320, .height = 200}, 8, 320, 200},
        {{.width = 321, .height = 200}, 8, 640, 480},
        {{.width = 640, .height = 480, .nplanes = 4, .bitpx = 1}, 4, 640, 480},
        {{.width = 640, .height = 350, .nplanes = 4, .bitpx = 1}, 4, 640, 350},
        {{.width = 320, .height = 200, .nplanes = 1, .bitpx = 2}, 2, 320, 200},
        {{.width = 300, .height = 150, .nplanes = 1, .bitpx = 1}, 1, 640, 200},
    };
    for (const Case& c : cases) {
        write_file("A.PCX", make_pcx(c.shape));
        gx::PCXHEADER h;
        // The file is written as "A.PCX" and opened as "a.pcx", so the lookup must not depend on
        // letter case.
        ASSERT_EQ(gx::pcxGetFileHeader("a.pcx", &h), 0);
        EXPECT_EQ(h.manuf, 10);
        EXPECT_EQ(h.bitpx, c.shape.bitpx);
        EXPECT_EQ(h.nplanes, c.shape.nplanes);
        EXPECT_EQ(h.x2 - h.x1 + 1, c.shape.width);
        EXPECT_EQ(h.y2 - h.y1 + 1, c.shape.height);
        EXPECT_EQ(h.bplin, bytes_per_line(c.shape));
        // make_pcx fills header palette byte i with i * 5, so byte 47 must hold 235.
        EXPECT_EQ(h.clrma[47], 47 * 5);
        const gx::DisplayType* t = gx::find_display_type(gx::pcxGetFileType("A.PCX"));
        ASSERT_NE(t, nullptr) << c.shape.width << "x" << c.shape.height;
        EXPECT_EQ(t->colour_bits, c.colour_bits);
        EXPECT_EQ(t->width, c.width);
        EXPECT_EQ(t->height, c.height);
    }
    // 641 pixels is wider than every type in the table, so no type fits and gxERR_SIZE is
    // returned.
    write_file("A.PCX", make_pcx({.width = 641, .height = 480}));
    EXPECT_EQ(gx::pcxGetFileType("A.PCX"), gx::gxERR_SIZE);
    gx::PCXHEADER h;
    EXPECT_EQ(gx::pcxGetFileHeader("MISSING.PCX", &h), gx::gxERR_OPEN);
}

struct FormatCase {
    const char* name;
    PcxShape shape;
};

class PcxFormats : public PcxFiles, public testing::WithParamInterface<FormatCase> {};

TEST_P(PcxFormats, DrawExactlyTheirPixelsAtTheTarget) {
    const PcxShape& s = GetParam().shape;
    write_file("PIC.PCX", make_pcx(s));
    // The odd target 343,101 keeps the picture clear of byte and line boundaries. Every pixel is
    // then compared, and the rest of the screen must still hold 0xEE.
    ASSERT_EQ(gx::pcxFileDisplay("pic.pcx", 343, 101, 0), 0);
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x)
            ASSERT_EQ(pixel(343 + x, 101 + y), test_pixel(s, x, y)) << x << "," << y;
    EXPECT_FALSE(touched_outside(343, 101, 343 + s.width - 1, 101 + s.height - 1, 0xEE));
}

// The cases cover each planes-by-bits combination the reader takes. They include an odd
// bytes-per-line of 33, lines padded to 36 bytes for 30 pixels, and a 257-pixel square. They also
// cover version 3, a file with no palette trailer, and runs that continue past the end of a line.
// The name field becomes each test's name.
INSTANTIATE_TEST_SUITE_P(
    ZSoft, PcxFormats,
    testing::Values(
        FormatCase{"mono", {.width = 37, .height = 9, .nplanes = 1, .bitpx = 1}},
        FormatCase{"four_colour", {.width = 19, .height = 5, .nplanes = 1, .bitpx = 2}},
        FormatCase{"packed_16", {.width = 21, .height = 6, .nplanes = 1, .bitpx = 4}},
        FormatCase{"planar_16", {.width = 45, .height = 7, .nplanes = 4, .bitpx = 1}},
        FormatCase{"planar_8", {.width = 13, .height = 3, .nplanes = 3, .bitpx = 1}},
        FormatCase{"planar_4", {.width = 9, .height = 3, .nplanes = 2, .bitpx = 1}},
        FormatCase{"even_256", {.width = 40, .height = 12}},
        FormatCase{"odd_bytes_per_line", {.width = 33, .height = 11, .bplin = 33}},
        FormatCase{"padded_lines", {.width = 30, .height = 4, .bplin = 36}},
        FormatCase{"window_257", {.width = 257, .height = 257}},
        FormatCase{"version_3", {.width = 16, .height = 2, .nplanes = 1, .bitpx = 1, .version = 3}},
        FormatCase{"no_trailer", {.width = 10, .height = 4, .trailer = false}},
        FormatCase{"runs_cross_lines",
                   {.width = 5, .height = 9, .nplanes = 1, .bitpx = 1, .runs_cross_lines = true}}),
    [](const testing::TestParamInfo<FormatCase>& p) { return std::string(p.param.name); });

TEST_F(PcxFiles, RefusedFilesDrawNothingOutsideTheTarget) {
    const PcxShape ok{.width = 20, .height = 10};
    // with() copies a valid 20x10 file and overwrites the single byte at offset at, so each case
    // breaks exactly one header field.
    auto with = [&](int at, uint8_t value) {
        std::vector<uint8_t> f = make_pcx(ok);
        f[at] = value;
        return f;
    };
    // The file is cut to 128 + 2*20*6 + 1 = 369 bytes. That is the header plus two bytes for each
    // of 20 pixels on six lines, plus one byte more.
    std::vector<uint8_t> truncated = make_pcx(ok);
    truncated.resize(128 + 2 * 20 * 6 + 1); // six lines and half a run
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        int x, y;
        int code;
    };
    // "header_only" keeps 100 bytes, fewer than the 128-byte header. "off_right" puts the last
    // column at 621 + 19 = 640, one past the 640-wide screen. "off_bottom" likewise ends on row
    // 471 + 9 = 480.
    const Case cases[] = {
        {"not_pcx", with(0, 11), 343, 101, gx::gxERR_FORMAT},
        {"version_1", with(1, 1), 343, 101, gx::gxERR_FORMAT},
        {"not_encoded", with(2, 0), 343, 101, gx::gxERR_FORMAT},
        {"three_bits", with(3, 3), 343, 101, gx::gxERR_FORMAT},
        {"true_colour", with(65, 3), 343, 101, gx::gxERR_FORMAT},
        {"five_planes", make_pcx({.width = 8, .height = 2, .nplanes = 5, .bitpx = 1}), 343, 101,
         gx::gxERR_FORMAT},
        {"short_lines", make_pcx({.width = 20, .height = 2, .bplin = 19}), 343, 101,
         gx::gxERR_FORMAT},
        {"x2_below_x1", with(4, 100), 343, 101, gx::gxERR_FORMAT},
        {"header_only", std::vector<uint8_t>(truncated.begin(), truncated.begin() + 100), 343, 101,
         gx::gxERR_READ},
        {"empty", {}, 343, 101, gx::gxERR_READ},
        {"truncated", truncated, 343, 101, gx::gxERR_READ},
        {"off_right", make_pcx(ok), 621, 0, gx::gxERR_SIZE},
        {"off_bottom", make_pcx(ok), 0, 471, gx::gxERR_SIZE},
        {"negative", make_pcx(ok), -1, 0, gx::gxERR_SIZE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The screen is refilled for each case, so a stray pixel from one case cannot be blamed on
        // the next.
        vesa_screen(0xEE);
        write_file("BAD.PCX", c.file);
        EXPECT_EQ(gx::pcxFileDisplay("BAD.PCX", c.x, c.y, 0), c.code);
        // The checked rectangle is the 20x10 area the picture would cover at the target. Nothing
        // beyond it may change, even for a refused file.
        EXPECT_FALSE(touched_outside(c.x, c.y, c.x + 19, c.y + 9, 0xEE));
    }
    EXPECT_EQ(gx::pcxFileDisplay("NONE.PCX", 0, 0, 0), gx::gxERR_OPEN);
}

// Page 1 is refused with gxERR_PAGE for both reading and writing. Once the screen is switched to
// 320x200, both calls return gxERR_MODE, and the refused write must not create B.PCX.
TEST_F(PcxFiles, ScreenAccessNeedsPageZeroAndTheDisplaysMode) {
    write_file("A.PCX", make_pcx({}));
    EXPECT_EQ(gx::pcxFileDisplay("A.PCX", 0, 0, 1), gx::gxERR_PAGE);
    EXPECT_EQ(gx::pcxDisplayFile("B.PCX", 0, 0, 9, 9, 1), gx::gxERR_PAGE);
    vga::set_mode(320, 200);
    EXPECT_EQ(gx::pcxFileDisplay("A.PCX", 0, 0, 0), gx::gxERR_MODE);
    EXPECT_EQ(gx::pcxDisplayFile("B.PCX", 0, 0, 9, 9, 0), gx::gxERR_MODE);
    EXPECT_FALSE(std::filesystem::exists("B.PCX"));
}

TEST_F(PcxFiles, PaletteFromTrailerOrHeader) {
    uint8_t pal[768];
    write_file("A.PCX", make_pcx({}));
    // Trailer bytes are scaled from 8 bits to the DAC's 6 bits with rounding. For example, 128
    // becomes (128*63 + 127)/255 = 32, and 255 becomes 63.
    ASSERT_EQ(gx::pcxGetFilePalette(37, "A.PCX", pal), 0);
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 3; ++c)
            ASSERT_EQ(pal[3 * i + c], (trailer_byte(i, c) * 63 + 127) / 255) << i << "," << c;

    write_file("A.PCX", make_pcx({.trailer = false}));
    EXPECT_EQ(gx::pcxGetFilePalette(37, "A.PCX", pal), gx::gxERR_NOPALETTE);

    write_file("A.PCX", make_pcx({.nplanes = 4, .bitpx = 1}));
    // Type 6 takes its 16 colours from the 48 header bytes, so byte i becomes (i*5*63 + 127)/255,
    // and byte 48 must stay 0.
    ASSERT_EQ(gx::pcxGetFilePalette(6, "A.PCX", pal), 0);
    for (int i = 0; i < 48; ++i)
        EXPECT_EQ(pal[i], (i * 5 * 63 + 127) / 255) << i;
    EXPECT_EQ(pal[48], 0);

    write_file("A.PCX", make_pcx({.nplanes = 1, .bitpx = 1, .version = 3}));
    // A version 3 mono file ignores the header palette and gives black then white.
    ASSERT_EQ(gx::pcxGetFilePalette(1, "A.PCX", pal), 0);
    const uint8_t black_white[6] = {0, 0, 0, 63, 63, 63};
    EXPECT_TRUE(std::equal(black_white, black_white + 6, pal));
    // Type 99 has no table entry, so the call returns gxERR_TYPE.
    EXPECT_EQ(gx::pcxGetFilePalette(99, "A.PCX", pal), gx::gxERR_TYPE);
}

TEST_F(PcxFiles, SetPaletteLoadsTheDac) {
    uint8_t pal[768];
    // Byte i of the palette is i % 64, so each DAC component must equal (3*entry + component) %
    // 64.
    for (int i = 0; i < 768; ++i)
        pal[i] = uint8_t(i % 64);
    ASSERT_EQ(gx::gxSetDisplayPalette(pal), 0);
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 3; ++c)
            ASSERT_EQ(vga::screen().dac[i][c], (3 * i + c) % 64);
}

// A screen rectangle with every value and runs of every length, and a DAC of every level.
void paint_test_rectangle() {
    // Rows below 128 hold x*y truncated to a byte. Row 0 is one long run of zeros, and row 1
    // counts 0 to 255 and wraps to 0. Rows from 128 hold their row number in all 257 columns, so
    // each of those rows is one full-width run.
    for (int y = 0; y < 257; ++y)
        for (int x = 0; x < 257; ++x)
            pixel(343 + x, 101 + y) = uint8_t(y < 128 ? x * y : y);
    // Each component stays within the DAC's 0 to 63 range: i % 64, its complement 63 - i % 64, and
    // i / 4.
    for (int i = 0; i < 256; ++i)
        vga::screen().dac[i] = {uint8_t(i % 64), uint8_t(63 - i % 64), uint8_t(i / 4)};
}

TEST_F(PcxFiles, WrittenFileIsVersion5RleWithTheDacTrailer) {
    paint_test_rectangle();
    // The rectangle 343..599 by 101..357 is 257 pixels square, so x2 - x1 and y2 - y1 are both
    // 256. Each line is expected to take 258 bytes, the next even count.
    ASSERT_EQ(gx::pcxDisplayFile("SKY.PCX", 343, 101, 599, 357, 0), 0);
    const std::vector<uint8_t> f = read_file("SKY.PCX");
    ASSERT_GT(f.size(), 128u + 769u);
    gx::PCXHEADER h;
    ASSERT_EQ(gx::pcxGetFileHeader("SKY.PCX", &h), 0);
    EXPECT_EQ(h.hard, 5);
    EXPECT_EQ(h.encod, 1);
    EXPECT_EQ(h.bitpx, 8);
    EXPECT_EQ(h.nplanes, 1);
    EXPECT_EQ(h.x2 - h.x1, 256);
    EXPECT_EQ(h.y2 - h.y1, 256);
    EXPECT_EQ(h.bplin, 258);
    // The last 769 bytes are the 0x0C marker and 768 palette bytes. Each 6-bit DAC level is
    // expected scaled up as (v*255 + 31)/63; for example, 32 becomes 130 and 63 becomes 255.
    const size_t t = f.size() - 769;
    ASSERT_EQ(f[t], 0x0C);
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 3; ++c)
            ASSERT_EQ(f[t + 1 + 3 * i + c], (vga::screen().dac[i][c] * 255 + 31) / 63);

    // back in, pixel for pixel, somewhere else
    const std::vector<uint8_t> before = vga::screen().pixels;
    ASSERT_EQ(gx::pcxFileDisplay("SKY.PCX", 0, 0, 0), 0);
    for (int y = 0; y < 257; ++y)
        for (int x = 0; x < 257; ++x)
            ASSERT_EQ(pixel(x, y), before[size_t(101 + y) * 640 + 343 + x]) << x << "," << y;
}

TEST_F(PcxFiles, NewFilesTakeUpperCaseNamesAndExistingOnesKeepTheirs) {
    paint_test_rectangle();
    // The trailing spaces are dropped and the new file takes the upper-case name NEW.PCX.
    ASSERT_EQ(gx::pcxDisplayFile("new.pcx  ", 343, 101, 350, 110, 0), 0);
    EXPECT_TRUE(std::filesystem::exists("NEW.PCX"));
    write_file("Old.pcx", {1, 2, 3});
    // Asking for OLD.PCX must rewrite the existing "Old.pcx", which grows past its 3 bytes.
    // Together with the count of two entries, this shows no second file was made.
    ASSERT_EQ(gx::pcxDisplayFile("OLD.PCX", 343, 101, 350, 110, 0), 0);
    EXPECT_GT(read_file("Old.pcx").size(), 3u);
    EXPECT_FALSE(std::filesystem::exists("OLD.PCX") && !std::filesystem::exists("Old.pcx"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."),
                            std::filesystem::directory_iterator()),
              2);
}

TEST_F(PcxFiles, RefusedWritesLeaveNoFile) {
    std::filesystem::create_directory("PICS.PCX");
    write_file("NOTES.TXT", {'x'});
    struct Case {
        const char* name;
        int x1, y1, x2, y2;
        int code;
    };
    // A folder's name, a missing folder, a file used as a folder and an empty name all return
    // gxERR_OPEN; backslash is the path separator here. x2 = 640 runs off the screen, x2 below x1
    // and a negative x1 each return gxERR_SIZE.
    const Case cases[] = {
        {"PICS.PCX", 343, 101, 599, 357, gx::gxERR_OPEN},
        {"NODIR\\A.PCX", 343, 101, 599, 357, gx::gxERR_OPEN},
        {"NOTES.TXT\\A.PCX", 343, 101, 599, 357, gx::gxERR_OPEN},
        {"", 343, 101, 599, 357, gx::gxERR_OPEN},
        {"A.PCX", 343, 101, 640, 357, gx::gxERR_SIZE},
        {"A.PCX", 343, 101, 342, 357, gx::gxERR_SIZE},
        {"A.PCX", -1, 101, 10, 357, gx::gxERR_SIZE},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(gx::pcxDisplayFile(c.name, c.x1, c.y1, c.x2, c.y2, 0), c.code) << c.name;
    }
    // The folder named PICS.PCX must survive, and the count of two entries means no A.PCX or other
    // file was left behind.
    EXPECT_TRUE(std::filesystem::is_directory("PICS.PCX"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."),
                            std::filesystem::directory_iterator()),
              2);
}

TEST_F(PcxFiles, FailedWriteKeepsTheOldPicture) {
    paint_test_rectangle();
    ASSERT_EQ(gx::pcxDisplayFile("SKY.PCX", 343, 101, 599, 357, 0), 0);
    const std::vector<uint8_t> old = read_file("SKY.PCX");
    // XOR with 0x55 changes every pixel, so any new file would differ from the old bytes.
    for (uint8_t& p : vga::screen().pixels)
        p ^= 0x55;
    {
        // The size limit holds only inside this block and stops the write at half the old file's
        // size.
        FileSizeLimit full(old.size() / 2);
        EXPECT_EQ(gx::pcxDisplayFile("SKY.PCX", 343, 101, 599, 357, 0), gx::gxERR_WRITE);
    }
    EXPECT_EQ(read_file("SKY.PCX"), old);
    // One entry means the failed write left no partial or extra file beside SKY.PCX.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."),
                            std::filesystem::directory_iterator()),
              1);
}

TEST_F(PcxFiles, ReadOnlyFolderRefusesTheWrite) {
    if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
    std::filesystem::create_directory("RO");
    std::filesystem::permissions("RO", std::filesystem::perms::owner_read |
                                           std::filesystem::perms::owner_exec);
    EXPECT_EQ(gx::pcxDisplayFile("RO\\A.PCX", 343, 101, 599, 357, 0), gx::gxERR_OPEN);
    // Write permission is given back before the check; the folder must hold no file from the
    // refused write.
    std::filesystem::permissions("RO", std::filesystem::perms::owner_all);
    EXPECT_TRUE(std::filesystem::is_empty("RO"));
}

} // namespace
