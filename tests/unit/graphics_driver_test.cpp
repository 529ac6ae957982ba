// Driver files, initgraph's error codes, mode switching and the graphics defaults.
#include <fstream>

#include "platform/graphics/driver_file.h"
#include "platform/machine.h"
#include "platform/vga/adapter.h"
#include "platform/vga/vga.h"
#include "tests/unit/graphics_fixture.h"

namespace {

using namespace graphics_test;

// Reads the staged name.BGI and decodes it. A decoding failure is recorded without stopping the
// test, and whatever modes then holds is returned.
std::vector<bgi::DriverMode> staged_modes(const std::string& name) {
    const auto bytes = test_support::read_file(test_support::staged(name + ".BGI"));
    std::vector<bgi::DriverMode> modes;
    EXPECT_TRUE(bgi::decode_driver_file(bytes.data(), bytes.size(), modes)) << name;
    return modes;
}

struct DriverCase {
    const char* name;
    int modes;
    // The index of the one mode that must be 640 × 480 × 256.
    int mode_640x480; // -1: none
};

// The working mode the program sets for each driver must be that driver's 640 x 480 x 256.
TEST(DriverFiles, EveryDriverHasItsModes) {
    // For example, VESA256 has 5 modes, and only mode 1 is 640 × 480 × 256. TSNG4256 has 6 modes,
    // and only mode 3 is.
    const DriverCase cases[] = {{"ATIVW256", 5, 2}, {"ATIVW768", 1, -1}, {"TRI256", 5, 2},
                                {"TRBR256", 5, 2},  {"MCVGA256", 1, -1}, {"MCVGA480", 1, -1},
                                {"VESA256", 5, 1},  {"PAR256", 4, 2},    {"TSNG4256", 6, 3},
                                {"TSNG3256", 4, 2}, {"GEN480", 2, 1},    {"GEN400", 2, -1},
                                {"GEN800", 2, -1},  {"MCVGA432", 1, -1}, {"MCVGA400", 1, -1}};
    for (const DriverCase& c : cases) {
        const auto modes = staged_modes(c.name);
        // ASSERT stops at the first wrong count, so the indexing below stays within modes.
        ASSERT_EQ(static_cast<int>(modes.size()), c.modes) << c.name;
        for (int m = 0; m < c.modes; ++m) {
            const auto& mode = modes[static_cast<size_t>(m)];
            const bool is_640x480 = mode.width == 640 && mode.height == 480 && mode.colors == 256;
            EXPECT_EQ(is_640x480, m == c.mode_640x480) << c.name << " mode " << m;
        }
    }
    // ATIVW768 has no 640 × 480 × 256 mode; its single mode is 1024 wide with 16 colours.
    const auto ati768 = staged_modes("ATIVW768");
    EXPECT_EQ(ati768[0].width, 1024);
    EXPECT_EQ(ati768[0].colors, 16);
}

TEST(DriverFiles, DecodingRejectsDamagedFiles) {
    const auto good = bgi::encode_driver_file({{640, 480, 256}});
    std::vector<bgi::DriverMode> modes;
    ASSERT_TRUE(bgi::decode_driver_file(good.data(), good.size(), modes));
    // Each copy differs from good by one change, and good itself decodes, so each refusal comes
    // from that change alone.
    auto bad_magic = good, truncated = good, extra = good, no_modes = good, odd_colours = good;
    bad_magic[0] = 'X';
    truncated.pop_back();
    extra.push_back(0);
    no_modes[9] = 0;
    odd_colours[14] = 7;
    for (const auto& bytes : {bad_magic, truncated, extra, no_modes, odd_colours})
        EXPECT_FALSE(bgi::decode_driver_file(bytes.data(), bytes.size(), modes));
}

class InitGraph : public testing::Test {
  protected:
    void SetUp() override {
        platform::reset();
        // graphresult returns the code and resets it, as the end of
        // ModeSetsResetTheScreenPaletteAndSettings shows. Calling it here keeps a code left by an
        // earlier test from showing up in this one.
        bgi::graphresult();
    }
    void TearDown() override { bgi::closegraph(); }

    // initgraph on driver `name` and `mode`: the graphresult, which *graphdriver repeats on
    // failure.
    int init(const char* name, int mode) {
        // installuserdriver returns the driver number that initgraph takes. On failure, initgraph
        // also writes the error code into driver, which is checked below.
        int driver = bgi::installuserdriver(name, nullptr);
        EXPECT_EQ(bgi::graphresult(), bgi::grOk);
        bgi::initgraph(&driver, &mode, "");
        const int result = bgi::graphresult();
        if (result != bgi::grOk) {
            EXPECT_EQ(driver, result);
        }
        return result;
    }

    test_support::TempFolder folder;
};

// A missing file and a folder named FOLDER.BGI both give grFileNotFound. A text file and a file
// cut to 12 bytes give grInvalidDriver. GEN480 has modes 0 and 1, so modes 2 and -1 give
// grInvalidMode.
TEST_F(InitGraph, ReportsMissingBadAndIncompleteDrivers) {
    std::ofstream("NOTBGI.BGI") << "just some text\n";
    const auto bytes = bgi::encode_driver_file({{640, 480, 256}});
    std::ofstream("SHORT.BGI", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), 12);
    std::filesystem::create_directory("FOLDER.BGI");
    stage_driver("GEN480");
    EXPECT_EQ(init("VESA256", 1), bgi::grFileNotFound);
    EXPECT_EQ(init("FOLDER", 0), bgi::grFileNotFound);
    EXPECT_EQ(init("NOTBGI", 0), bgi::grInvalidDriver);
    EXPECT_EQ(init("SHORT", 0), bgi::grInvalidDriver);
    EXPECT_EQ(init("GEN480", 2), bgi::grInvalidMode);
    EXPECT_EQ(init("GEN480", -1), bgi::grInvalidMode);
    EXPECT_EQ(vga::screen().width, 0) << "a failed initgraph sets no mode";
}

// "Gen480" finds gen480.bgi, and both "BGI" and "bgi\\" find bgi/Gen400.Bgi. So folder and file
// names match without regard to case, and a trailing backslash is accepted. GEN400 mode 1 has 400
// rows, so getmaxy is 399.
TEST_F(InitGraph, FindsTheDriverByDosNameRules) {
    std::filesystem::create_directory("bgi");
    std::filesystem::copy_file(test_support::staged("GEN480.BGI"), "gen480.bgi");
    std::filesystem::copy_file(test_support::staged("GEN400.BGI"), "bgi/Gen400.Bgi");
    EXPECT_EQ(init("Gen480", 1), bgi::grOk);
    EXPECT_EQ(bgi::getmaxx(), 639);
    EXPECT_EQ(bgi::getmaxy(), 479);
    for (const char* path : {"BGI", "bgi\\"}) {
        int driver = bgi::installuserdriver("GEN400", nullptr), mode = 1;
        bgi::initgraph(&driver, &mode, path);
        EXPECT_EQ(bgi::graphresult(), bgi::grOk) << path;
        EXPECT_EQ(bgi::getmaxy(), 399) << path;
    }
}

// Refused names are empty, longer than 8 characters, holding a path or an extension, or holding a
// backslash. User driver numbers are 10 or more, and installing the same name again in any case
// returns the same number.
TEST_F(InitGraph, RefusesNamesThatAreNotDosBaseNames) {
    for (const char* name : {"", "TOOLONGNAME", "../GEN480", "GEN480.BGI", "A\\B"})
        EXPECT_EQ(bgi::installuserdriver(name, nullptr), bgi::grInvalidDriver) << name;
    const int first = bgi::installuserdriver("GEN480", nullptr);
    EXPECT_GE(first, 10);
    EXPECT_EQ(bgi::installuserdriver("gen480", nullptr), first);
}

// The detect callback; DETECT uses its answer as the mode.
int16_t answers_mode_1() {
    return 1;
}

// With DETECT, initgraph asks the installed driver's callback. driver comes back as the installed
// number, mode comes back as the answer 1, and VESA256 mode 1 is 640 wide.
TEST_F(InitGraph, DetectAsksTheUserDriver) {
    stage_driver("VESA256");
    int driver = bgi::installuserdriver("VESA256", answers_mode_1), mode = 0;
    const int installed = driver;
    driver = bgi::DETECT;
    bgi::initgraph(&driver, &mode, "");
    EXPECT_EQ(bgi::graphresult(), bgi::grOk);
    EXPECT_EQ(driver, installed);
    EXPECT_EQ(mode, 1);
    EXPECT_EQ(vga::screen().width, 640);
    // Installing again with nullptr removes the callback, so later DETECT calls don't get this
    // driver's answer.
    bgi::installuserdriver("VESA256", nullptr); // installed drivers stay: leave it mute for others
}

TEST_F(InitGraph, DetectWithoutADisplayFails) {
    // A copy of the vga profile with the display removed, leaving nothing for detection to find.
    vga::Profile none = *vga::named_profile("vga");
    none.display = vga::Display::none;
    vga::use_profile(none);
    int driver = bgi::DETECT, mode = 0;
    bgi::initgraph(&driver, &mode, "");
    EXPECT_EQ(bgi::graphresult(), bgi::grNotDetected);
    EXPECT_EQ(driver, bgi::grNotDetected);
    EXPECT_EQ(vga::screen().width, 0);
}

// With no .BGI staged, detectgraph reports VGA/VGAHI with colours 0 to 15. 0x1E is stored as 0x0E,
// and after closegraph getmaxcolor is 255 again.
TEST_F(InitGraph, BuiltInVgaNeedsNoFile) {
    int driver = 0, mode = 0;
    bgi::detectgraph(&driver, &mode);
    EXPECT_EQ(driver, bgi::VGA);
    EXPECT_EQ(mode, bgi::VGAHI);
    bgi::initgraph(&driver, &mode, "");
    EXPECT_EQ(bgi::graphresult(), bgi::grOk);
    EXPECT_EQ(bgi::getmaxcolor(), 15);
    bgi::putpixel(0, 0, 0x1E);
    EXPECT_EQ(bgi::getpixel(0, 0), 0x0Eu) << "16-colour modes keep the low 4 bits";
    bgi::closegraph();
    EXPECT_EQ(bgi::getmaxcolor(), 255) << "nothing of the 16-colour mode stays behind";
}

TEST_F(InitGraph, ModeSetsResetTheScreenPaletteAndSettings) {
    stage_driver("GEN480");
    ASSERT_EQ(init("GEN480", 1), bgi::grOk);
    bgi::setrgbpalette(7, 1, 2, 3);
    bgi::setcolor(4);
    bgi::setfillstyle(bgi::SOLID_FILL, 2);
    bgi::settextjustify(bgi::CENTER_TEXT, bgi::CENTER_TEXT);
    bgi::settextstyle(bgi::DEFAULT_FONT, bgi::HORIZ_DIR, 3);
    bgi::bar(0, 0, 639, 479);

    // setgraphmode must undo every setting above: the screen is cleared to 0, DAC entry 7 returns
    // to 42,42,42, the colour is 15, the fill is solid 15, and the text style is left, top and
    // size 1.
    bgi::setgraphmode(0);
    EXPECT_EQ(bgi::graphresult(), bgi::grOk);
    EXPECT_EQ(bgi::getmaxx(), 319);
    EXPECT_EQ(mismatches([](int, int) { return 0; }), "") << "cleared";
    EXPECT_EQ(vga::screen().dac[7], (std::array<uint8_t, 3>{42, 42, 42})) << "default palette back";
    EXPECT_EQ(bgi::getcolor(), 15);
    bgi::bar(0, 0, 0, 0);
    EXPECT_EQ(pixel(0, 0), 15) << "fill solid 15";
    bgi::outtextxy(10, 10, "\xDB");
    // The 8 × 8 cell at (10, 10) reaches (17, 17). The box starts at (0, 0) only because bar(0, 0,
    // 0, 0) painted that pixel 15.
    EXPECT_EQ(painted_box(15), (Box{0, 0, 17, 17})) << "default font, size 1, left and top";

    // GEN480 has only modes 0 and 1.
    bgi::setgraphmode(2);
    EXPECT_EQ(bgi::graphresult(), bgi::grInvalidMode);
    EXPECT_EQ(bgi::getmaxx(), 319) << "an invalid mode changes nothing";
    EXPECT_EQ(bgi::graphresult(), bgi::grOk) << "graphresult resets the code";
}

// restorecrtmode goes to text mode (width 0), and setgraphmode comes back from it. After
// closegraph, setgraphmode fails with grNoInitGraph.
TEST_F(InitGraph, TextModeAndBack) {
    stage_driver("GEN480");
    ASSERT_EQ(init("GEN480", 1), bgi::grOk);
    bgi::restorecrtmode();
    EXPECT_EQ(vga::screen().width, 0);
    bgi::setgraphmode(1);
    EXPECT_EQ(vga::screen().width, 640);
    bgi::closegraph();
    EXPECT_EQ(vga::screen().width, 0);
    bgi::setgraphmode(1);
    EXPECT_EQ(bgi::graphresult(), bgi::grNoInitGraph);
}

} // namespace
