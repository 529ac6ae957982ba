// The help menu: its labels, its pages, and the form the pages keep.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>

#include "menus_screen.h"
#include "platform/host/headless.h"
#include "src/qv.h"
#include "src/ui/help.h"
#include "test_support.h"

namespace {

using menus_screen::Picture;
using menus_screen::read_snap;
using menus_screen::shows_text;

// Ten menu labels of two lines each; an empty second line stands for a one-line label.
const char* const help_labels[10][2] = {
    {"RECEIVE", "HELP"}, {"TEST", "IMAGES"},   {"SAVE/LOAD", "HELP"}, {"SYNC", ""},
    {"BLACK", ""},       {"CONTRAST", ""},     {"AUDIO", "IN"},       {".PCX INFO", ""},
    {".VOC INFO", ""},   {"PREVIOUS", "MENU"},
};

// Each line is followed by a space, so a fact that runs across two lines can still be found as one
// phrase.
std::string page_text(int k) {
    std::string text;
    for (const char* line : qv::help_pages[k])
        text += std::string(line) + " ";
    return text;
}

bool shows_page(const Picture& p, int k) {
    // A page's first five lines are expected in yellow at x = 10, from y = 410 down in 14-pixel
    // steps, ending at 466.
    for (int i = 0; i < 5; i++)
        if (!shows_text(p, 10, 410 + 14 * i, qv::help_pages[k][i], qv::YELLOW)) return false;
    return true;
}

TEST(HelpPages, UpperCaseLinesThatFitTheStatusArea) {
    // Counts of non-empty lines per page; for example, page 2 uses 3 lines. Each line must be at
    // most 76 characters and hold no lower-case letter.
    const int lines_used[10] = {5, 5, 3, 4, 5, 5, 5, 4, 5, 5};
    for (int k = 0; k < 10; k++) {
        int used = 0;
        for (const char* line : qv::help_pages[k]) {
            EXPECT_LE(std::strlen(line), 76u) << line;
            for (const char* c = line; *c; c++)
                EXPECT_FALSE(std::islower(*c)) << line;
            used += *line != '\0';
        }
        EXPECT_EQ(used, lines_used[k]) << "page " << k;
    }
}

struct Fact {
    int page;
    const char* words;
};

TEST(HelpPages, StateTheirFacts) {
    const Fact facts[] = {
        {0, "PRESS AN F KEY FOR MORE INFORMATION ON THE TOPIC SELECTED"},
        {1, "'F2-RECEIVE'"},
        {1, "SLOW-SCAN TONES"},
        {1, "TEMP.VOC"},
        {1, "PRESS ESC"},
        {1, "SYNC TONES"},
        {1, "AFTER ESC IS PRESSED"},
        {1, "8-SECOND BLACK AND WHITE MODE ONLY"},
        {2, "PRESSING F6"},
        {2, "LABELLED IN THE MENU"},
        {2, "LATER VERSION"},
        {3, "F7"},
        {3, "PCX FILE"},
        {3, "PAINT PROGRAM"},
        {3, "640 X 480, 256-COLOR"},
        {3, "256 X 256 PIXELS"},
        {4, "ALT"},
        {4, "F1 OR F2"},
        {4, "50 HZ"},
        {4, "BELOW THE DISPLAYED FREQUENCY"},
        {4, "1350 HZ"},
        {4, "DEFAULT"},
        {4, "EXPERIMENTATION"},
        {5, "ALT"},
        {5, "F3 OR F4"},
        {5, "50 HZ"},
        {5, "1500 HZ"},
        {5, "2300 HZ"},
        {5, "SHIFTS THE WHOLE RANGE"},
        {5, "NEED NOT BE CHANGED"},
        {6, "ALT"},
        {6, "F5 OR F6"},
        {6, "12 HZ PER STEP"},
        {6, "800 HZ"},
        {6, "64 GRAY-SCALE"},
        {6, "'RECEIVE'"},
        {6, "SAVE/LOAD"},
        {7, "'MICROPHONE IN'"},
        {7, "'LINE IN'"},
        {7, "SOUND BLASTER PRO"},
        {7, "ALL CARDS"},
        {8, "PAINT PROGRAM"},
        {8, "640 X 480, 256 COLORS"},
        {8, "256 X 256 PIXELS"},
        {8, "ANOTHER MODE"},
        {8, "ODD EFFECTS"},
        {9, "100K"},
        {9, "8 SECONDS"},
        {9, "'TEMP.VOC'"},
        {9, "SAVE/LOAD"},
        {9, "RECEIVED FOR TEMP.VOC TO EXIST"},
    };
    // Every phrase must appear somewhere in the joined text of its page.
    for (const Fact& f : facts)
        EXPECT_NE(page_text(f.page).find(f.words), std::string::npos)
            << "page " << f.page << " lacks " << f.words;
}

class HelpMenu : public testing::Test {
  protected:
    void SetUp() override { menus_screen::main_screen(); }
    std::string snap(int k) const {
        // Snapshot k is saved as "h<k>.png" inside the test's temporary folder.
        return (folder.path() / ("h" + std::to_string(k) + ".png")).string();
    }
    test_support::TempFolder folder;
};

TEST_F(HelpMenu, OpensWithItsLabelsAndTheOpeningText) {
    host::headless::push_keys("SNAP:" + snap(0) + " ESC");
    qv::help();
    const Picture p = read_snap(snap(0));
    EXPECT_TRUE(shows_page(p, 0));
    for (int k = 0; k < 10; k++) {
        // Label k's two lines are drawn at x = 55, 14 pixels apart, with entries 30 pixels apart.
        // For example, label 9 sits at y = 382 and 396.
        EXPECT_TRUE(shows_text(p, 55, 112 + 30 * k, help_labels[k][0], qv::YELLOW)) << k;
        EXPECT_TRUE(shows_text(p, 55, 126 + 30 * k, help_labels[k][1], qv::YELLOW)) << k;
    }
}

TEST_F(HelpMenu, EachKeyShowsItsPage) {
    std::string keys;
    for (int k = 1; k <= 9; k++)
        keys += "F" + std::to_string(k) + " SNAP:" + snap(k) + " ";
    host::headless::push_keys(keys + "F10");
    qv::help();
    for (int k = 1; k <= 9; k++) {
        const Picture p = read_snap(snap(k));
        EXPECT_TRUE(shows_page(p, k)) << "page " << k;
        // Yellow must be counted the same over the whole status area as over the page's text box,
        // so no yellow lies outside the text.
        EXPECT_EQ(menus_screen::count(p, 1, 398, 638, 478, qv::YELLOW),
                  menus_screen::count(p, 10, 403, 617, 466, qv::YELLOW))
            << "nothing but the page in the status area";
    }
    EXPECT_EQ(qv::DONE, 1);
    // After F10 the status area, 638 columns (1..638) by 81 rows (398..478), must be entirely
    // black.
    EXPECT_EQ(menus_screen::count(menus_screen::live(), 1, 398, 638, 478, qv::BLACK), 638 * 81);
}

TEST_F(HelpMenu, SamePageTwiceRedrawsCleanlyAndOtherKeysAreIgnored) {
    // The second F4 redraws the same page, and a, 7, ENTER, SPACE and DEL change nothing, so both
    // snapshots must match pixel for pixel.
    host::headless::push_keys("F4 SNAP:" + snap(0) + " F4 a 7 ENTER SPACE DEL SNAP:" + snap(1) +
                              " F10");
    qv::help();
    const Picture once = read_snap(snap(0)), twice = read_snap(snap(1));
    EXPECT_EQ(once.pixels, twice.pixels);
    EXPECT_TRUE(shows_page(twice, 4));
}

TEST_F(HelpMenu, ParameterKeysKeepThePageAndTheLabels) {
    host::headless::push_keys("F5 SNAP:" + snap(0) + " ALT+F1 SNAP:" + snap(1) + " ESC");
    qv::help();
    const Picture before = read_snap(snap(0)), after = read_snap(snap(1));
    // ALT+F1 inside help changes qv::sync to 1400, yet every row from 99 down must be unchanged,
    // so page 5 and the labels stay drawn.
    EXPECT_EQ(qv::sync, 1400);
    EXPECT_TRUE(shows_page(after, 5));
    for (int y = 99; y <= 478; y++)
        for (int x = 0; x < 640; x++)
            ASSERT_EQ(before.at(x, y), after.at(x, y)) << x << "," << y;
}

} // namespace
