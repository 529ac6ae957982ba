// The file browser: pages of eight, the defaults, the caption line, the level bars redrawn.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "menus_screen.h"
#include "platform/dos/dos.h"
#include "platform/host/headless.h"
#include "src/files/dir_voc.h"
#include "src/qv.h"
#include "test_support.h"

namespace {

using menus_screen::count;
using menus_screen::OLD_CAPTION;
using menus_screen::Picture;
using menus_screen::read_snap;
using menus_screen::shows_text;
using test_support::write_text;

// N files A00.VOC, A01.VOC, ... (the search returns them sorted).
std::vector<std::string> numbered(int n, const char* extension = ".VOC") {
    std::vector<std::string> names;
    for (int k = 0; k < n; k++) {
        char name[16];
        std::snprintf(name, sizeof name, "A%02d%s", k, extension);
        names.push_back(name);
    }
    return names;
}

// Each test starts from the main screen with FILE_NAME set to "before" and the old caption drawn
// in yellow at 342,95, so a test can tell whether the browser replaced the name and caption or
// left them as they were.
class Browser : public testing::Test {
  protected:
    void SetUp() override {
        menus_screen::main_screen();
        std::snprintf(qv::FILE_NAME, sizeof qv::FILE_NAME, "%s", "before");
        bgi::setcolor(qv::YELLOW);
        bgi::outtextxy(342, 95, OLD_CAPTION);
    }
    void make(const std::vector<std::string>& names) {
        for (const std::string& n : names)
            write_text(n, "x");
    }
    // The key scripts use "SNAP:" followed by this path to have the headless host save the screen
    // at that point; read_snap then loads the same path.
    std::string snap(int k) const {
        return (folder.path() / ("snap" + std::to_string(k) + ".png")).string();
    }

    test_support::TempFolder folder;
};

// `keys` is a space-separated script of key names such as "ESC", "F1" or a digit; `chosen` is the
// exact FILE_NAME expected afterwards, trailing spaces included.
struct BrowseCase {
    const char* what;
    int files;
    const char* keys;
    const char* chosen;
};

class BrowserChoice : public Browser, public testing::WithParamInterface<BrowseCase> {};

TEST_P(BrowserChoice, LeavesTheChoiceInFileNameAndCaption) {
    const BrowseCase& c = GetParam();
    make(numbered(c.files));
    host::headless::push_keys(c.keys);
    qv::dir_voc();
    EXPECT_STREQ(qv::FILE_NAME, c.chosen);
    // With no files the browser only shows its notice, so the old caption must still be there.
    if (c.files == 0) {
        EXPECT_TRUE(shows_text(342, 95, OLD_CAPTION, qv::YELLOW)) << "caption line left alone";
    } else {
        EXPECT_TRUE(shows_text(342, 95, c.chosen, qv::YELLOW));
        // The new caption's last pixel column: "A01.VOC" has 7 characters, so 342 + 56 - 1 = 397.
        const int right = 342 + 8 * static_cast<int>(std::strlen(c.chosen)) - 1;
        // Every yellow pixel in the wider caption area must lie inside the new name's own 8-row
        // box (88 to 95); any leftover yellow from the longer old caption would make the two
        // counts differ.
        EXPECT_EQ(count(menus_screen::live(), 340, 80, 530, 97, qv::YELLOW),
                  count(menus_screen::live(), 342, 88, right, 95, qv::YELLOW))
            << "the old caption is gone";
    }
}

// An empty row returns the default padded with spaces to "temp.voc     ", while Esc or any
// non-digit gives the bare "temp.voc". Pages hold eight names with MORE on row nine, so with
// twenty files page two starts at A08 (row 4 is A11) and page three at A16 (rows 2 and 4 are A17
// and A19, row 5 is empty).
INSTANTIATE_TEST_SUITE_P(
    Cases, BrowserChoice,
    testing::Values(BrowseCase{"three, second row", 3, "2", "A01.VOC"},
                    BrowseCase{"three, empty row keeps the padded default", 3, "7",
                               "temp.voc     "},
                    BrowseCase{"three, row nine", 3, "9", "temp.voc     "},
                    BrowseCase{"three, Esc", 3, "ESC", "temp.voc"},
                    BrowseCase{"three, a letter", 3, "x", "temp.voc"},
                    BrowseCase{"three, a function key", 3, "F1", "temp.voc"},
                    BrowseCase{"eight, fifth at MORE", 8, "5", "A04.VOC"},
                    BrowseCase{"eight, page turned, then a digit", 8, "ESC 3", "temp.voc     "},
                    BrowseCase{"eight, page turned, then Esc", 8, "ESC ESC", "temp.voc"},
                    BrowseCase{"eight, nine turns the page", 8, "9 1", "temp.voc     "},
                    BrowseCase{"twenty, page two", 20, "ESC 4", "A11.VOC"},
                    BrowseCase{"twenty, page three", 20, "ESC ESC 2", "A17.VOC"},
                    BrowseCase{"twenty, last page row four", 20, "ESC ESC 4", "A19.VOC"},
                    BrowseCase{"twenty, last page empty row", 20, "ESC ESC 5", "temp.voc     "},
                    BrowseCase{"none, Esc", 0, "ESC", "temp.voc"},
                    BrowseCase{"none, a digit", 0, "1", "temp.voc     "}));

TEST_F(Browser, ThreeFilesShowTheirRowsAndOnlyLabelsBelow) {
    make(numbered(3));
    host::headless::push_keys("SNAP:" + snap(0) + " 2");
    qv::dir_voc();
    const Picture p = read_snap(snap(0));
    ASSERT_EQ(p.width, 640);
    // The panel spans x 191 to 320 and y 101 to 357, which is 130 by 257 pixels; every one of them
    // must be white or black.
    EXPECT_EQ(count(p, 191, 101, 320, 357, qv::WHITE) + count(p, 191, 101, 320, 357, qv::BLACK),
              130 * 257)
        << "the panel is white with black text";
    for (int n = 1; n <= 9; n++) {
        // a name's first column touches the label's last, so rows with names check the digit
        const std::string label = std::to_string(n) + (n > 3 ? "." : "");
        EXPECT_TRUE(shows_text(p, 195, 100 + 15 * n, label.c_str(), qv::BLACK)) << label;
    }
    for (int n = 1; n <= 3; n++)
        EXPECT_TRUE(shows_text(p, 210, 100 + 15 * n, numbered(3)[n - 1].c_str(), qv::BLACK));
    // Row n's text ends at y = 100 + 15n, so row 4 ends at 160; names past the three files would
    // put black pixels in this area.
    EXPECT_EQ(count(p, 210, 160, 320, 357, qv::BLACK), 0) << "rows 4 to 9 hold no name";
}

TEST_F(Browser, EightFilesStopAtMoreAndEscTurnsThePage) {
    make(numbered(20));
    // The first two pages end in MORE, so the first two ESCs turn the page. The last page has no
    // MORE, so the third ESC leaves the browser with the bare default name.
    host::headless::push_keys("SNAP:" + snap(0) + " ESC SNAP:" + snap(1) + " ESC SNAP:" + snap(2) +
                              " ESC");
    qv::dir_voc();
    const Picture first = read_snap(snap(0)), second = read_snap(snap(1)),
                  last = read_snap(snap(2));
    EXPECT_TRUE(shows_text(first, 210, 115, "A00.VOC", qv::BLACK));
    EXPECT_TRUE(shows_text(first, 210, 220, "A07.VOC", qv::BLACK));
    EXPECT_TRUE(shows_text(first, 210, 235, "MORE", qv::BLACK));
    EXPECT_TRUE(shows_text(second, 210, 115, "A08.VOC", qv::BLACK));
    EXPECT_TRUE(shows_text(second, 210, 235, "MORE", qv::BLACK));
    EXPECT_TRUE(shows_text(last, 210, 115, "A16.VOC", qv::BLACK));
    EXPECT_TRUE(shows_text(last, 210, 160, "A19.VOC", qv::BLACK));
    // The last page ends at row 4 (y = 160), so nothing may appear below it.
    EXPECT_EQ(count(last, 210, 161, 320, 357, qv::BLACK), 0) << "four names on the last page";
    EXPECT_STREQ(qv::FILE_NAME, "temp.voc");
}

TEST_F(Browser, NothingFoundShowsTheNoticeAndLeavesTheCaption) {
    // Only a .PCX file is present, so the .VOC search finds nothing.
    write_text("PICTURE.PCX", "x");
    host::headless::push_keys("SNAP:" + snap(0) + " ESC");
    qv::dir_voc();
    const Picture p = read_snap(snap(0));
    const char* const notice[4] = {"Could not", "search", "directory", "Press Esc"};
    for (int k = 0; k < 4; k++)
        EXPECT_TRUE(shows_text(p, 210, 115 + 15 * k, notice[k], qv::BLACK));
    EXPECT_TRUE(shows_text(342, 95, OLD_CAPTION, qv::YELLOW));
}

TEST_F(Browser, PictureBrowserListsPcxFilesWithItsOwnDefaults) {
    // Only B.PCX and D.PCX are listed, so row 2 is D.PCX and row 3 is empty. Each dir_pcx call
    // starts a fresh browse with its own keys.
    make({"A.VOC", "B.PCX", "C.VOC", "D.PCX"});
    host::headless::push_keys("2");
    qv::dir_pcx();
    EXPECT_STREQ(qv::FILE_NAME, "D.PCX");
    host::headless::push_keys("3");
    qv::dir_pcx();
    EXPECT_STREQ(qv::FILE_NAME, "temp.pcx     ");
    host::headless::push_keys("ESC");
    qv::dir_pcx();
    EXPECT_STREQ(qv::FILE_NAME, "temp.pcx");
}

TEST_F(Browser, OnlyDosNamesAreListedAndCaseDoesNotMatter) {
    // The long name, the name with two dots and the four-letter extension fail the 8.3 form; only
    // night.voc and DAY.VOC remain.
    make({"a_very_long_linux_name.voc", "two.dots.voc", "LONGEXT.VOCX", "night.voc", "DAY.VOC"});
    host::headless::push_keys("SNAP:" + snap(0) + " 2");
    qv::dir_voc();
    const Picture p = read_snap(snap(0));
    EXPECT_TRUE(shows_text(p, 210, 115, "DAY.VOC", qv::BLACK));
    EXPECT_TRUE(shows_text(p, 210, 130, "night.voc", qv::BLACK));
    EXPECT_EQ(count(p, 210, 131, 320, 357, qv::BLACK), 0) << "nothing else is listed";
    EXPECT_STREQ(qv::FILE_NAME, "night.voc");
    const int handle = dos::open("NIGHT.VOC", dos::O_RDONLY);
    EXPECT_GE(handle, 0) << "the upper-case name finds the lower-case file";
    dos::close(handle);
}

TEST_F(Browser, RestoresTheLevelBarsAndLeavesRed) {
    make(numbered(3));
    const Picture before = menus_screen::live();
    host::headless::push_keys("ESC");
    qv::dir_voc();
    const Picture after = menus_screen::live();
    EXPECT_EQ(bgi::getcolor(), qv::RED);
    // The panel's pixels must match the screen from before the browser opened exactly; the points
    // checked after the loop lie outside the panel and must be red.
    for (int y = 99; y <= 359; y++)
        for (int x = 191; x <= 320; x++)
            ASSERT_EQ(after.at(x, y), before.at(x, y)) << x << "," << y;
    EXPECT_EQ(after.at(342, 100), qv::RED);
    EXPECT_EQ(after.at(600, 358), qv::RED);
}

TEST_F(Browser, ClearFileNamesBlanksEveryEntry) {
    qv::clear_file_names();
    // Each entry must hold exactly twelve spaces.
    for (const auto& entry : qv::file_name)
        EXPECT_STREQ(entry, "            ");
}

} // namespace
