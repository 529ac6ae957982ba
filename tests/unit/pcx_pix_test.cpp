// Saving and loading the picture window: what is written, what comes back, the size
// check and the captions with their codes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <utility>

#include "platform/graphics/graphics.h"
#include "platform/gxkit/gxkit.h"
#include "platform/vga/vga.h"
#include "src/files/pcx_pix.h"
#include "src/qv.h"
#include "src/ui/util.h"
#include "tests/unit/fs_faults.h"
#include "tests/unit/pcx_support.h"
#include "tests/unit/test_support.h"

namespace {

using namespace pcx_support;
using test_support::area;

std::vector<uint8_t> caption_line() {
    return area(340, 80, 630, 97);
}

// The caption line must look as if exactly these texts were written on a cleared one.
void expect_caption(std::initializer_list<std::pair<int, const char*>> texts) {
    const std::vector<uint8_t> actual = caption_line();
    qv::top_o_pix_blank();
    for (auto [x, text] : texts)
        bgi::outtextxy(x, 95, text);
    EXPECT_TRUE(caption_line() == actual) << "caption differs from: " << texts.begin()->second;
}

// The window's inside and its frame.
std::vector<uint8_t> window_and_frame() {
    return area(342, 100, 600, 358);
}

bool window_is(uint8_t value) {
    for (int y = 101; y <= 357; ++y)
        for (int x = 343; x <= 599; ++x)
            if (pixel(x, y) != value) return false;
    return true;
}

class PcxPix : public testing::Test {
  protected:
    test_support::TempFolder folder;
    void SetUp() override {
        vesa_text_screen();
        set_name("SKY.PCX");
    }
    static void set_name(const char* name) { std::strcpy(qv::FILE_NAME, name); }
    // The window's inside in every value, its frame in another colour.
    static void paint_window() {
        bgi::setcolor(qv::RED);
        bgi::rectangle(342, 100, 600, 358);
        for (int y = 101; y <= 357; ++y)
            for (int x = 343; x <= 599; ++x)
                pixel(x, y) = uint8_t((x - 343) ^ (y - 101) * 3);
        for (int i = 16; i < 80; ++i)
            vga::screen().dac[i] = {uint8_t(i - 16), 0, 0};
    }
};

TEST_F(PcxPix, SavedWindowComesBackPixelForPixelWithThePaletteInForce) {
    paint_window();
    const std::vector<uint8_t> painted = window_and_frame();
    qv::pcx_save();
    expect_caption({{342, "SKY.PCX saved"}});
    gx::PCXHEADER h;
    ASSERT_EQ(gx::pcxGetFileHeader("SKY.PCX", &h), 0);
    EXPECT_EQ(h.x2 - h.x1 + 1, 257);
    EXPECT_EQ(h.y2 - h.y1 + 1, 257);

    qv::Blank_Window();
    for (int i = 16; i < 80; ++i)
        vga::screen().dac[i] = {uint8_t(i - 16), uint8_t(i - 16), 9};
    const auto gray = vga::screen().dac;
    qv::pcx_load();
    expect_caption({{342, "SKY.PCX"}});
    EXPECT_TRUE(window_and_frame() == painted) << "picture or frame differ";
    EXPECT_EQ(vga::screen().dac, gray) << "the load touched the palette";
}

TEST_F(PcxPix, SizeCheckTakesUpTo257Pixels) {
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        bool loads;
    };
    std::vector<uint8_t> backwards = header_bytes({.width = 10, .height = 10}, 20, 0);
    backwards[8] = 5; // x2 below x1
    const Case cases[] = {
        {"256 x 256 differences", make_pcx({.width = 257, .height = 257}), true},
        {"257 wide", make_pcx({.width = 258, .height = 2}), false},
        {"257 high", make_pcx({.width = 2, .height = 258}), false},
        {"x2 below x1", backwards, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vesa_text_screen();
        write_file("SKY.PCX", c.file);
        qv::pcx_load();
        if (c.loads) {
            expect_caption({{342, "SKY.PCX"}});
            EXPECT_EQ(pixel(599, 357), test_pixel({}, 256, 256));
        } else {
            expect_caption({{342, "FILE LARGER THAN 256x256"}});
            EXPECT_TRUE(window_is(0));
        }
    }
}

TEST_F(PcxPix, FailuresAreCaptionedWithTheirCodes) {
    std::filesystem::create_directory("PICS.PCX");
    struct Case {
        const char* name;
        int16_t type;
        int (*routine)();
        const char* text;
        int code_x;
        const char* code;
    };
    const Case cases[] = {
        {"temp.pcx", 37, qv::pcx_load, "FILE LOAD NOT SUCCESSFUL", 550, "    -6"},
        {"PICS.PCX", 37, qv::pcx_load, "FILE LOAD NOT SUCCESSFUL", 550, "    -6"},
        {"PICS.PCX", 37, qv::pcx_save, "FILE SAVE NOT SUCCESSFUL", 550, "    -6"},
        {"NODIR\\SKY.PCX", 37, qv::pcx_save, "FILE SAVE NOT SUCCESSFUL", 550, "    -6"},
        {"SKY.PCX", 0, qv::pcx_save, "gxSetDisplay error: ", 397, "    -2"},
        {"SKY.PCX", 0, qv::pcx_load, "gxSetDisplay error: ", 397, "    -2"},
        {"SKY.PCX", 12, qv::pcx_save, "gxSetDisplay error: ", 397, "    -3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.text);
        vesa_text_screen();
        set_name(c.name);
        qv::gxtype = c.type;
        c.routine();
        expect_caption({{342, c.text}, {c.code_x, c.code}});
        EXPECT_STREQ(qv::FILE_NAME, c.name);
        EXPECT_TRUE(window_is(0));
    }
    EXPECT_FALSE(std::filesystem::exists("SKY.PCX"));
}

TEST_F(PcxPix, FailedSaveLeavesTheOldPictureIntact) {
    paint_window();
    qv::pcx_save();
    const std::vector<uint8_t> old = read_file("SKY.PCX");
    for (int y = 101; y <= 357; ++y)
        for (int x = 343; x <= 599; ++x)
            pixel(x, y) ^= 0x55; // another picture, as large
    {
        FileSizeLimit full(old.size() / 2);
        qv::pcx_save();
    }
    expect_caption({{342, "FILE SAVE NOT SUCCESSFUL"}, {550, "    -8"}});
    EXPECT_EQ(read_file("SKY.PCX"), old);
}

TEST_F(PcxPix, SaveReplacesAnExistingFile) {
    write_file("Sky.pcx", {1, 2, 3});
    paint_window();
    qv::pcx_save();
    expect_caption({{342, "SKY.PCX saved"}});
    EXPECT_GT(read_file("Sky.pcx").size(), 128u + 769u);
}

// A file without its owner's write permission is read-only, as DOS's read-only
// attribute: even root's save leaves it as it was.
TEST_F(PcxPix, ReadOnlyTargetIsNotReplaced) {
    const std::vector<uint8_t> old{1, 2, 3};
    write_file("SKY.PCX", old);
    chmod("SKY.PCX", 0444);
    paint_window();
    qv::pcx_save();
    expect_caption({{342, "FILE SAVE NOT SUCCESSFUL"}, {550, "    -6"}});
    EXPECT_EQ(read_file("SKY.PCX"), old);
    EXPECT_EQ(std::filesystem::status("SKY.PCX").permissions(), std::filesystem::perms(0444));
}

std::vector<std::string> folder_entries() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator("."))
        names.push_back(entry.path().filename().string());
    return names;
}

// A save that is killed while it writes (here by the file size limit's signal) leaves
// neither a picture nor a temporary file behind.
TEST_F(PcxPix, SaveKilledMidwayLeavesNoFile) {
    paint_window();
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        const rlimit no_core{0, 0};
        setrlimit(RLIMIT_CORE, &no_core);
        rlimit size;
        getrlimit(RLIMIT_FSIZE, &size);
        size.rlim_cur = 4096;
        setrlimit(RLIMIT_FSIZE, &size);
        signal(SIGXFSZ, SIG_DFL);
        qv::pcx_save();
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the save was not stopped midway";
    EXPECT_EQ(folder_entries(), std::vector<std::string>{});
}

// A save into a new file is killed as it would rename its finished file into place (where
// a save that names its file first would leave it): nothing is left but the picture.
TEST_F(PcxPix, SaveKilledAtTheRenameLeavesNoTemporaryFile) {
    paint_window();
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        fs_faults::killed_at_rename = true;
        qv::pcx_save();
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_EQ(folder_entries(), std::vector<std::string>{"SKY.PCX"});
}

// What an earlier save killed midway left is removed by the next save in that folder;
// the temporary file of a save still running (it holds a lock on it) is kept.
TEST_F(PcxPix, SaveRemovesTemporaryFilesOfDeadSaves) {
    write_file("QV8PCX.a1B2c3", {1});
    write_file("QV8PCX.d4E5f6", {2});
    const int running = open("QV8PCX.d4E5f6", O_RDONLY);
    ASSERT_EQ(flock(running, LOCK_EX), 0);
    write_file("QV8PCX.TXT", {3}); // not one of ours
    paint_window();
    qv::pcx_save();
    close(running);
    std::vector<std::string> left = folder_entries();
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"QV8PCX.TXT", "QV8PCX.d4E5f6", "SKY.PCX"}));
}

} // namespace
