// The test-image and save/load menus, the parameter keys in every menu, and how often one
// may go into a submenu and back.
#include <gtest/gtest.h>
#include <pthread.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "menus_screen.h"
#include "pcx_support.h"
#include "platform/gxkit/gxkit.h"
#include "platform/host/headless.h"
#include "platform/vga/vga.h"
#include "src/files/pcx_pix.h"
#include "src/qv.h"
#include "src/ui/help.h"
#include "src/ui/menus.h"
#include "test_support.h"
#include "voc_fixture.h"

namespace {

using menus_screen::count;
using menus_screen::OLD_CAPTION;
using menus_screen::Picture;
using menus_screen::read_snap;
using menus_screen::shows_text;

// Each test starts from the main screen with a toolkit work area, and OLD_CAPTION is drawn in
// yellow at 342,95, where captions are checked later. A test that still finds OLD_CAPTION there
// knows that nothing rewrote the caption.
class Submenu : public testing::Test {
  protected:
    void SetUp() override {
        menus_screen::main_screen();
        pcx_support::give_toolkit_a_work_area();
        qv::gxtype = 37;
        bgi::setcolor(qv::YELLOW);
        bgi::outtextxy(342, 95, OLD_CAPTION);
    }
    // Gives the path that a SNAP: key in a script writes its picture to; for example snap("a") is
    // a.png inside the fixture's temporary folder.
    std::string snap(const std::string& name) const {
        return (folder.path() / (name + ".png")).string();
    }
    test_support::TempFolder folder;
};

// One menu's runner with its ten labels, two lines each, one row per function key. An empty string
// marks a row that has no label.
struct LabelCase {
    const char* menu;
    int (*run)();
    const char* labels[10][2];
};

const LabelCase label_cases[] = {
    {"test images",
     qv::menu_6,
     {{"GRAY", "SCALE"},
      {"RAINBOW", ""},
      {"", ""},
      {"", ""},
      {"", ""},
      {"", ""},
      {"DIAGONAL", "BARS"},
      {"BLANK", "WINDOW"},
      {"WHITE", "WINDOW"},
      {"PREVIOUS", "MENU"}}},
    {"save/load",
     qv::menu_7,
     {{"SAVE TO", "DISK(PCX)"},
      {"LOAD FROM", "DISK(PCX)"},
      {"LOAD FROM", "DISK(VOC)"},
      {"RENAME VOC", "TEMP FILE"},
      {"", ""},
      {"", ""},
      {"", ""},
      {"GRAY", "SCALE"},
      {"COLOR", "SCALE"},
      {"PREVIOUS", "MENU"}}},
};

// Label k's first line sits at y = 112 + 30k and its second at 126 + 30k, both at x = 55; row 9,
// for example, puts PREVIOUS at 382 and MENU at 396. An empty label has zero width, so its
// shows_text checks no pixels and passes.
bool shows_labels(const Picture& p, const char* const labels[10][2]) {
    for (int k = 0; k < 10; k++)
        if (!shows_text(p, 55, 112 + 30 * k, labels[k][0], qv::YELLOW) ||
            !shows_text(p, 55, 126 + 30 * k, labels[k][1], qv::YELLOW))
            return false;
    // Every yellow pixel in the area 52..160 by 99..400 must lie inside some label's 8-row band,
    // and each band matches the cell box shows_text checks (y−7..y). Row 0's first line, for
    // example, covers rows 105..112. Stray yellow anywhere else, including columns 52..54, makes
    // the totals differ.
    return count(p, 52, 99, 160, 400, qv::YELLOW) == [&] { // nothing else in the label area
        int n = 0;
        for (int k = 0; k < 10; k++)
            for (int line = 0; line < 2; line++)
                n += count(p, 55, 105 + 30 * k + 14 * line, 160, 112 + 30 * k + 14 * line,
                           qv::YELLOW);
        return n;
    }();
}

TEST_F(Submenu, LabelsAndParameterKeysThatLeaveThemAlone) {
    for (const LabelCase& c : label_cases) {
        SCOPED_TRACE(c.menu);
        // Both menus run in one test and the ALT keys change these values, so each case starts
        // again from the same numbers.
        qv::sync = 1350;
        qv::black = 1500;
        qv::increment = 12;
        host::headless::push_keys(
            "SNAP:" + snap("a") +
            " ALT+F1 ALT+F4 ALT+F5 ALT+F2 ALT+F2 ALT+F6 ALT+F6 SNAP:" + snap("b") + " F10");
        // The menus set DONE on leaving, so it is cleared here; the later check then reflects this
        // run alone.
        qv::DONE = 0;
        c.run();
        const Picture before = read_snap(snap("a")), after = read_snap(snap("b"));
        EXPECT_TRUE(shows_labels(before, c.labels));
        EXPECT_TRUE(shows_labels(after, c.labels));
        // Across the seven ALT keys the net change is −50 for sync, −50 for black and −1 for
        // increment. The new sync also appears at 166,30.
        EXPECT_EQ(qv::sync, 1300);
        EXPECT_EQ(qv::black, 1450);
        EXPECT_EQ(qv::increment, 11);
        EXPECT_TRUE(shows_text(after, 166, 30, "1300", qv::YELLOW));
        EXPECT_EQ(qv::DONE, 1);
    }
}

// A key of the test-image menu, the caption it should write, and one window pixel with the palette
// entry it should hold.
struct ImageCase {
    const char* key;
    const char* caption;
    int x, y, entry; // one pixel of the pattern
};

// Each case runs menu_6 once: the key, then ESC to leave. F8 comes after F9, so the final count
// checks that black replaced a white window.
TEST_F(Submenu, EveryTestImageWithItsCaption) {
    const ImageCase cases[] = {
        {"F1", "Gray Scale", 599, 357, 76},          {"F2", "Rainbow", 599, 357, 15},
        {"F7", "64 Shades of Gray", 345, 101, 20},   {"F9", "White Window", 470, 230, qv::WHITE},
        {"F8", "Black Window", 470, 230, qv::BLACK},
    };
    for (const ImageCase& c : cases) {
        SCOPED_TRACE(c.caption);
        host::headless::push_keys(std::string(c.key) + " ESC");
        qv::DONE = 0;
        qv::menu_6();
        EXPECT_EQ(menus_screen::live().at(c.x, c.y), c.entry);
        EXPECT_TRUE(shows_text(342, 95, c.caption, qv::YELLOW));
        EXPECT_FALSE(shows_text(342, 95, OLD_CAPTION, qv::YELLOW));
    }
    // F8 after F9 left the window black
    EXPECT_EQ(count(menus_screen::live(), 343, 101, 599, 357, qv::BLACK), 257 * 257);
}

// Before and after the keys, the two snapshots must match pixel for pixel; one changed pixel fails
// the case.
TEST_F(Submenu, UnlabelledKeysDoNothing) {
    struct {
        int (*run)();
        const char* keys;
    } cases[] = {{qv::menu_6, "F3 F4 F5 F6 a 1 ENTER SPACE"},
                 {qv::menu_7, "F5 F6 F7 x 9 ENTER BKSP"}};
    for (const auto& c : cases) {
        host::headless::push_keys("SNAP:" + snap("a") + " " + c.keys + " SNAP:" + snap("b") +
                                  " ESC");
        qv::DONE = 0;
        c.run();
        EXPECT_EQ(read_snap(snap("a")).pixels, read_snap(snap("b")).pixels) << c.keys;
    }
}

TEST_F(Submenu, LeavingClearsTheStatusArea) {
    for (const char* key : {"F10", "ESC"}) {
        bgi::setcolor(qv::YELLOW);
        bgi::outtextxy(385, 414, "old message");
        host::headless::push_keys(key);
        qv::DONE = 0;
        qv::menu_7();
        EXPECT_EQ(qv::DONE, 1);
        // The status area spans columns 1..638 and rows 398..478, which is 638 × 81 pixels. The
        // old message drawn above must be gone after both F10 and ESC.
        EXPECT_EQ(count(menus_screen::live(), 1, 398, 638, 478, qv::BLACK), 638 * 81) << key;
    }
}

TEST_F(Submenu, ColourAndGrayScaleWithTheIndicator) {
    using sc = signed char;
    // Entry k gets red k % 64, green 63 − k % 64 and blue 7. For k = 20 that is 20, 43, 7, which
    // is what the colour-scale check expects in DAC entry 20.
    for (int k = 0; k < 255; k++)
        qv::color_rgb[k] = {sc(k % 64), sc(63 - k % 64), 7};
    host::headless::push_keys("F9 ESC");
    qv::DONE = 0;
    qv::menu_7();
    EXPECT_TRUE(shows_text(208, 382, "COLOR SCALE", qv::WHITE));
    const auto& dac = vga::screen().dac;
    EXPECT_EQ(dac[20][0], 20);
    EXPECT_EQ(dac[20][1], 43);
    EXPECT_EQ(dac[20][2], 7);
    host::headless::push_keys("F8 ESC");
    qv::DONE = 0;
    qv::menu_7();
    EXPECT_TRUE(shows_text(210, 382, "GRAY SCALE", qv::WHITE));
    EXPECT_EQ(dac[20][0], 4);
    EXPECT_EQ(dac[20][1], 4);
    EXPECT_EQ(dac[20][2], 4);
}

// F1 takes a typed name: s k y ENTER gives SKY.PCX in upper case. F2 then 1 loads the first file
// listed.
TEST_F(Submenu, SaveWithATypedNameThenLoadItBack) {
    qv::rainbow();
    const Picture shown = menus_screen::live();
    host::headless::push_keys("F1 s k y ENTER ESC");
    qv::DONE = 0;
    qv::menu_7();
    EXPECT_EQ(qv::CANCEL, 0);
    EXPECT_TRUE(std::filesystem::exists("SKY.PCX"));
    EXPECT_TRUE(shows_text(342, 95, "SKY.PCX saved", qv::YELLOW));
    EXPECT_EQ(count(menus_screen::live(), 1, 398, 638, 478, qv::BLACK), 638 * 81);

    // The window is blanked first, so a load that drew nothing could not match the rainbow saved
    // before.
    qv::Blank_Window();
    host::headless::push_keys("F2 1 ESC");
    qv::DONE = 0;
    qv::menu_7();
    EXPECT_STREQ(qv::FILE_NAME, "SKY.PCX");
    EXPECT_TRUE(shows_text(342, 95, "SKY.PCX", qv::YELLOW));
    const Picture loaded = menus_screen::live();
    for (int y = 101; y <= 357; y++)
        for (int x = 343; x <= 599; x++)
            ASSERT_EQ(loaded.at(x, y), shown.at(x, y)) << x << "," << y;
}

// The first ESC abandons the typed name and the second leaves the menu. CANCEL is 1, the caption
// is untouched and no file appears.
TEST_F(Submenu, SaveLeftWithEscSavesNothing) {
    host::headless::push_keys("F1 a ESC ESC");
    qv::DONE = 0;
    qv::menu_7();
    EXPECT_EQ(qv::CANCEL, 1);
    EXPECT_TRUE(shows_text(342, 95, OLD_CAPTION, qv::YELLOW)) << "no caption written";
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

// The window is white first, so the black count shows that the load cleared it even though it
// failed.
TEST_F(Submenu, LoadClearsTheWindowWhateverTheOutcome) {
    qv::White_Window();
    host::headless::push_keys("F2 ESC ESC"); // nothing to list: the default temp.pcx is missing
    qv::DONE = 0;
    qv::menu_7();
    EXPECT_EQ(count(menus_screen::live(), 343, 101, 599, 357, qv::BLACK), 257 * 257);
    EXPECT_TRUE(shows_text(342, 95, "FILE LOAD NOT SUCCESSFUL", qv::YELLOW));
}

// Two seconds of a steady 1900 Hz tone at 12,000 samples a second, as an 8-bit voice file.
void write_tone_voc(const char* name) {
    // Sample k is 200 when k × 3800 / 12000, in integer arithmetic, is odd, and 56 when it is
    // even. So k = 0..3 give 56, k = 4..6 give 200 and k = 7 gives 56 again: a square wave whose
    // half-period is about 3.16 samples.
    voc_fixture::Bytes samples;
    for (int k = 0; k < 24000; k++)
        samples.push_back((k * 1900 * 2 / 12000) % 2 ? 200 : 56);
    // The voice-file time constant is 256 − 1,000,000 / rate. Here 1,000,000 / 12,000 truncates to
    // 83, giving 173.
    const auto time_constant = uint8_t(256 - 1000000 / 12000);
    voc_fixture::write_file(name, voc_fixture::Voc().sound(time_constant, samples).end().bytes);
}

// F3 opens the voice-file browser and 1 picks TONE.VOC. The decoding snapshot shows red status and
// no white left in the window. ESC stops decoding, and the done snapshot shows yellow status and
// no red below row 420.
TEST_F(Submenu, DecodeAChosenVocWithRedThenYellowStatus) {
    write_tone_voc("TONE.VOC");
    qv::White_Window();
    host::headless::push_keys("F3 SNAP:" + snap("browser") + " 1 SNAP:" + snap("decoding") +
                              " ESC SNAP:" + snap("done") + " ESC");
    qv::DONE = 0;
    qv::menu_7();
    EXPECT_STREQ(qv::FILE_NAME, "TONE.VOC");
    EXPECT_TRUE(shows_text(read_snap(snap("browser")), 210, 115, "TONE.VOC", qv::BLACK));
    const Picture decoding = read_snap(snap("decoding")), done = read_snap(snap("done"));
    EXPECT_TRUE(shows_text(decoding, 385, 414, "Displaying Picture", qv::RED));
    EXPECT_TRUE(shows_text(decoding, 385, 428, "Press ESC to STOP", qv::RED));
    EXPECT_EQ(count(decoding, 343, 101, 599, 357, qv::WHITE), 0) << "the window was cleared";
    EXPECT_TRUE(shows_text(done, 385, 414, "Display Complete", qv::YELLOW));
    EXPECT_EQ(count(done, 1, 420, 638, 478, qv::RED), 0);
}

TEST_F(Submenu, RenameTempVoc) {
    // The file's content does not matter here; only its name is renamed.
    std::ofstream("TEMP.VOC") << "picture";
    host::headless::push_keys("F4 k e e p ENTER ESC");
    qv::DONE = 0;
    qv::menu_7();
    EXPECT_TRUE(std::filesystem::exists("KEEP.VOC"));
    EXPECT_FALSE(std::filesystem::exists("TEMP.VOC"));
}

// Without BLASTER the card message stays until the next key (F3, which does nothing).
TEST_F(Submenu, MainMenuTransmitsAChosenFileAndKeepsItsErrorUntilTheNextKey) {
    std::ofstream("SEND.VOC") << "not a voice file";
    // F5 then 1 sends SEND.VOC. The kept snapshot is taken before any further key, F3 is a key the
    // main menu ignores, and ESC leaves the main menu.
    host::headless::push_keys("F5 1 SNAP:" + snap("kept") + " F3 SNAP:" + snap("after") + " ESC");
    qv::menu_1();
    EXPECT_STREQ(qv::FILE_NAME, "SEND.VOC");
    const Picture kept = read_snap(snap("kept")), after = read_snap(snap("after"));
    EXPECT_TRUE(shows_text(kept, 385, 430, "BLASTER environment not set", qv::RED))
        << "the browser leaves the colour red";
    EXPECT_TRUE(shows_text(after, 342, 95, "SEND.VOC", qv::YELLOW));
    EXPECT_EQ(count(after, 1, 398, 638, 478, qv::BLACK), 638 * 81);
    EXPECT_EQ(qv::EXIT, 1);
}

// How deep the stack went while menu_1 ran the keys, measured on a stack of our own that
// starts filled with a pattern.
constexpr size_t kStackSize = 16u << 20;
// The stack is filled with this byte. untouched counts, from the lowest address up, how many bytes
// still hold it, so the depth measured assumes the stack grows toward lower addresses.
constexpr unsigned char kUnused = 0xA5;

// The scan reads bytes that the finished thread's frames used, which AddressSanitizer may still
// mark as poisoned.
__attribute__((no_sanitize_address)) size_t untouched(const unsigned char* stack) {
    size_t n = 0;
    while (n < kStackSize && stack[n] == kUnused)
        n++;
    return n;
}

size_t stack_used_by_main_menu(const std::string& keys) {
    host::headless::push_keys(keys);
    qv::EXIT = 0;
    qv::DONE = 0;
    // The 16 MiB size is a multiple of 4096, as aligned_alloc requires, and the page alignment
    // suits pthread_attr_setstack.
    auto* stack = static_cast<unsigned char*>(std::aligned_alloc(4096, kStackSize));
    std::fill(stack, stack + kStackSize, kUnused);
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstack(&attr, stack, kStackSize);
    pthread_t thread;
    pthread_create(
        &thread, &attr,
        [](void*) -> void* {
            qv::menu_1();
            return nullptr;
        },
        nullptr);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
    // The depth is everything below the lowest byte that lost the pattern.
    const size_t used = kStackSize - untouched(stack);
    std::free(stack);
    return used;
}

// Visits cycle through three submenu trips, and a final ESC leaves the main menu. For example,
// visits(4) is "F6 ESC F7 F10 F1 ESC F6 ESC ESC".
std::string visits(int n) {
    std::string keys;
    for (int k = 0; k < n; k++)
        keys += (k % 3 == 0 ? "F6 ESC " : k % 3 == 1 ? "F7 F10 " : "F1 ESC ");
    return keys + "ESC";
}

TEST_F(Submenu, TenThousandVisitsDoNotDeepenTheStack) {
    // Twelve visits take each of the three trips four times, so every path in the long run has
    // already run in the short one.
    const size_t few = stack_used_by_main_menu(visits(12));
    EXPECT_EQ(qv::EXIT, 1);
    const size_t many = stack_used_by_main_menu(visits(10'000));
    EXPECT_EQ(qv::EXIT, 1) << "quitting after the visits ends the main menu";
    // Nested menus would add at least a frame per visit (megabytes here); a few bytes of
    // difference come from paths taken once, such as waiting for the first key.
    EXPECT_LE(many, few + 256) << "stack bytes used after 12 visits: " << few
                               << ", after 10,000: " << many;
    // Records the measured byte count among the test's properties in the test report.
    RecordProperty("stack_bytes_used", static_cast<int>(many));
}

} // namespace
