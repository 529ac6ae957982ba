// The title screen on the in-memory host: the title's own mode, its palette, one key,
// and the printed errors that end it at once.
#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>

#include "platform/conio/conio.h"
#include "platform/gxkit/gxkit.h"
#include "platform/host/headless.h"
#include "platform/host/host.h"
#include "platform/machine.h"
#include "platform/vga/vga.h"
#include "src/app/pcx.h"
#include "tests/unit/pcx_support.h"
#include "tests/unit/test_support.h"

namespace {

using namespace pcx_support;

const host::PcKey F1{0x3B, 0};

std::vector<uint8_t> generated_title() {
    return read_file(test_support::staged("title.PIX"));
}

// The screen a PNG shows, as 8-bit red, green, blue; empty when there is none.
std::vector<uint8_t> png_rgb(const std::string& path, int& width, int& height) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return {};
    width = int(image.width), height = int(image.height);
    return rgb;
}

// How the title file should look in its own 320 x 200 mode: its pixels in the colours of
// its palette, or of the default palette when it has none.
std::vector<uint8_t> expected_rgb(const char* name, bool own_palette) {
    platform::reset();
    give_toolkit_a_work_area();
    EXPECT_EQ(gx::gxSetDisplay(gx::gxMapDisplayType(1, 8)), 0);
    EXPECT_EQ(gx::gxSetMode(1), 0);
    if (own_palette) {
        uint8_t pal[768];
        EXPECT_EQ(gx::pcxGetFilePalette(8, name, pal), 0);
        gx::gxSetDisplayPalette(pal);
    }
    gx::pcxFileDisplay(name, 0, 0, 0); // as far as it goes
    const vga::Screen& s = vga::screen();
    std::vector<uint8_t> rgb;
    for (uint8_t p : s.pixels)
        for (int c = 0; c < 3; ++c)
            rgb.push_back(host::dac_to_8bit(s.dac[p][c]));
    return rgb;
}

struct TitleCase {
    const char* name;
    std::vector<uint8_t> file; // empty: no title.PIX at all
    const char* printed;
    bool shown; // in its own mode, waiting for a key
    bool own_palette;
};

class Title : public testing::TestWithParam<TitleCase> {
  protected:
    test_support::TempFolder folder;
};

TEST_P(Title, ShowsItsPictureOrPrintsWhyNot) {
    const TitleCase& c = GetParam();
    if (!c.file.empty()) write_file("title.PIX", c.file);
    platform::reset();
    vga::set_mode(640, 480);
    host::headless::push_keys("SNAP:shown.png F1");

    testing::internal::CaptureStdout();
    EXPECT_EQ(qv::title1(), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed);

    if (!c.shown) {
        // it returned at once: the mode as it was, the key still waiting
        EXPECT_EQ(vga::screen().width, 640);
        EXPECT_FALSE(std::filesystem::exists("shown.png"));
        std::filesystem::create_directory("shown.png"); // the snapshot now has nowhere to go
        EXPECT_EQ(conio::getch(), 0);
        EXPECT_EQ(conio::getch(), F1.scan);
        return;
    }
    EXPECT_EQ(vga::screen().width, 0) << "not back in text mode";
    EXPECT_EQ(conio::getch(), F1.scan) << "the second half of the key is not left queued";
    int width = 0, height = 0;
    const std::vector<uint8_t> shown = png_rgb("shown.png", width, height);
    ASSERT_FALSE(shown.empty()) << "no screen while the key was awaited";
    EXPECT_EQ(width, 320);
    EXPECT_EQ(height, 200);
    EXPECT_TRUE(shown == expected_rgb("title.PIX", c.own_palette)) << "picture or palette differ";
}

std::vector<uint8_t> truncated_title() {
    std::vector<uint8_t> f = make_pcx({.width = 320, .height = 200});
    f.resize(128 + 2 * 320 * 100);
    return f;
}

std::vector<uint8_t> not_pcx() {
    std::vector<uint8_t> f = make_pcx({});
    f[0] = 'G';
    return f;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Title,
    testing::Values(TitleCase{"generated", generated_title(), "", true, true},
                    TitleCase{"missing", {}, "pcxGetFileHeader error: -6\n", false, false},
                    TitleCase{"not_pcx", not_pcx(), "pcxGetFileHeader error: -9\n", false, false},
                    TitleCase{"vesa_sized", make_pcx({.width = 640, .height = 480}),
                              "Image requires different hardware: 37\n", false, false},
                    TitleCase{"no_palette",
                              make_pcx({.width = 320, .height = 200, .trailer = false}),
                              "pcxGetFilePalette error: -11\n", true, false},
                    TitleCase{"truncated", truncated_title(),
                              "pcxGetFilePalette error: -11\npcxFileDisplay error: -7\n", true,
                              false}),
    [](const testing::TestParamInfo<TitleCase>& p) { return std::string(p.param.name); });

TEST(TitleFile, IsA320x200PictureWithItsOwnPalette) {
    test_support::TempFolder folder;
    write_file("title.PIX", generated_title());
    give_toolkit_a_work_area();
    gx::PCXHEADER h;
    ASSERT_EQ(gx::pcxGetFileHeader("title.PIX", &h), 0);
    EXPECT_EQ(h.x2 - h.x1 + 1, 320);
    EXPECT_EQ(h.y2 - h.y1 + 1, 200);
    EXPECT_EQ(h.bitpx, 8);
    EXPECT_EQ(h.nplanes, 1);
    const int type = gx::pcxGetFileType("title.PIX");
    EXPECT_GE(type, 0);
    EXPECT_LE(type, 25);
    uint8_t pal[768];
    ASSERT_EQ(gx::pcxGetFilePalette(type, "title.PIX", pal), 0);
    // a picture worth a look uses many colours
    platform::reset();
    give_toolkit_a_work_area();
    gx::gxSetDisplay(type);
    gx::gxSetMode(1);
    ASSERT_EQ(gx::pcxFileDisplay("title.PIX", 0, 0, 0), 0);
    std::vector<bool> used(256);
    for (uint8_t p : vga::screen().pixels)
        used[p] = true;
    EXPECT_GT(std::count(used.begin(), used.end(), true), 150);
}

} // namespace
