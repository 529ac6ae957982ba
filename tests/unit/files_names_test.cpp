// Typing a file name in the status area, and renaming TEMP.VOC to it.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "menus_screen.h"
#include "platform/host/headless.h"
#include "src/files/pcx_pix.h"
#include "src/qv.h"
#include "test_support.h"

namespace {

using menus_screen::shows_text;

using test_support::read_text;
using test_support::write_text;

class NameEntry : public testing::Test {
  protected:
    void SetUp() override {
        menus_screen::main_screen();
        // The "%s" format copies the marker without running past FILE_NAME, so a test can tell
        // whether the entry wrote a new name or left "before" in place.
        std::snprintf(qv::FILE_NAME, sizeof qv::FILE_NAME, "%s", "before");
        // CANCEL starts at 1, so the PCX tests show that a finished entry clears it and the VOC
        // test shows that its entry leaves it as it was.
        qv::CANCEL = 1;
    }
    test_support::TempFolder folder;
};

// A script of space-separated key names for the headless input, and the FILE_NAME that typing it
// must leave.
struct TypedCase {
    const char* keys;
    const char* name;
};

class PcxName : public NameEntry, public testing::WithParamInterface<TypedCase> {};

// Each script must give an upper-case name of at most 8 characters plus ".PCX" and clear CANCEL.
// The yellow prompt is drawn at (55, 410) and the name at (60, 450), and no file is created.
TEST_P(PcxName, FinishedNameWithExtension) {
    host::headless::push_keys(GetParam().keys);
    qv::name_pcx_temp();
    EXPECT_STREQ(qv::FILE_NAME, GetParam().name);
    EXPECT_EQ(qv::CANCEL, 0);
    EXPECT_TRUE(shows_text(55, 410, "ENTER FILE NAME", qv::YELLOW));
    EXPECT_TRUE(shows_text(60, 450, GetParam().name, qv::YELLOW));
    EXPECT_FALSE(std::filesystem::exists(GetParam().name)) << "the entry itself writes nothing";
}

// Worked cases: "a b c d e f g h i" gives ABCDEFGH, because the ninth letter is dropped. ENTER on
// an empty name is ignored until x is typed. The characters ". SPACE , * + =" are dropped, so only
// AB is left. DEL leaves only the c typed after it. BKSP on an empty name does nothing. Function
// keys are ignored. The punctuation in the last two cases is kept.
INSTANTIATE_TEST_SUITE_P(Cases, PcxName,
                         testing::Values(TypedCase{"s k y 1 ENTER", "SKY1.PCX"},
                                         TypedCase{"a b c d e f g h i ENTER", "ABCDEFGH.PCX"},
                                         TypedCase{"ENTER ENTER ENTER x ENTER", "X.PCX"},
                                         TypedCase{". SPACE a . b , * + = ENTER", "AB.PCX"},
                                         TypedCase{"a b DEL c ENTER", "C.PCX"},
                                         TypedCase{"a BKSP BKSP ENTER z ENTER", "Z.PCX"},
                                         TypedCase{"F1 ALT+F1 q ENTER", "Q.PCX"},
                                         TypedCase{"! # $ % & ( ) - ENTER", "!#$%&()-.PCX"},
                                         TypedCase{"^ _ { } ~ @ 0 9 ENTER", "^_{}~@09.PCX"}));

// ESC sets CANCEL, keeps FILE_NAME and blacks the status area. Columns 1 to 638 and rows 398 to
// 478 give 638 × 81 = 51678 black pixels.
TEST_F(NameEntry, EscLeavesThePcxNameAndSetsCancel) {
    qv::CANCEL = 0;
    host::headless::push_keys("a b ESC");
    qv::name_pcx_temp();
    EXPECT_EQ(qv::CANCEL, 1);
    EXPECT_STREQ(qv::FILE_NAME, "before");
    EXPECT_EQ(menus_screen::count(menus_screen::live(), 1, 398, 638, 478, qv::BLACK), 638 * 81)
        << "the status area is cleared";
}

TEST_F(NameEntry, EntryShowsTheTypedNameInBlackOnWhite) {
    // The SNAP: key saves the screen while the entry is still open, before ENTER, so the picture
    // shows the entry box.
    host::headless::push_keys("a b SNAP:" + (folder.path() / "s.png").string() + " ENTER");
    qv::name_pcx_temp();
    const menus_screen::Picture p = menus_screen::read_snap((folder.path() / "s.png").string());
    EXPECT_TRUE(shows_text(p, 60, 422, "AB", qv::BLACK));
    // The box from (55, 412) to (155, 424) is 101 × 13 pixels, and every one of them must be white
    // or black.
    EXPECT_EQ(menus_screen::count(p, 55, 412, 155, 424, qv::WHITE) +
                  menus_screen::count(p, 55, 412, 155, 424, qv::BLACK),
              101 * 13);
}

TEST_F(NameEntry, RenamesTempVoc) {
    write_text("TEMP.VOC", "picture");
    host::headless::push_keys("A B BKSP Q ENTER");
    qv::name_voc_temp();
    EXPECT_STREQ(qv::FILE_NAME, "Q.VOC");
    EXPECT_EQ(read_text("Q.VOC"), "picture");
    EXPECT_FALSE(std::filesystem::exists("TEMP.VOC"));
    EXPECT_TRUE(shows_text(60, 450, "Q.VOC", qv::YELLOW));
    EXPECT_EQ(qv::CANCEL, 1) << "the VOC entry leaves CANCEL alone";
}

// A lower-case temp.voc is still found, so the lookup ignores case.
TEST_F(NameEntry, LowerCaseTempVocIsFoundToo) {
    write_text("temp.voc", "picture");
    host::headless::push_keys("n e w ENTER");
    qv::name_voc_temp();
    EXPECT_EQ(read_text("NEW.VOC"), "picture");
}

// One way the rename must fail: what names the case, existing is a file already at the target
// name, and temp_voc says whether TEMP.VOC exists.
struct RenameFailure {
    const char* what;
    const char* existing; // a file already there, or nullptr
    bool temp_voc;
};

class RenameFails : public NameEntry, public testing::WithParamInterface<RenameFailure> {};

// In every failure FILE_NAME still becomes OLD.VOC and "FILE NOT FOUND" is shown. Neither the
// existing file nor TEMP.VOC is changed.
TEST_P(RenameFails, SaysFileNotFoundAndOverwritesNothing) {
    const RenameFailure& c = GetParam();
    if (c.temp_voc) write_text("TEMP.VOC", "picture");
    if (c.existing) write_text(c.existing, "keep me");
    host::headless::push_keys("o l d ENTER");
    qv::name_voc_temp();
    EXPECT_STREQ(qv::FILE_NAME, "OLD.VOC");
    EXPECT_TRUE(shows_text(60, 450, "FILE NOT FOUND", qv::YELLOW));
    if (c.existing) {
        EXPECT_EQ(read_text(c.existing), "keep me");
    }
    if (c.temp_voc) {
        EXPECT_EQ(read_text("TEMP.VOC"), "picture");
    }
}

// The third case has the target only as old.voc, so the check for a taken name must also ignore
// case.
INSTANTIATE_TEST_SUITE_P(Cases, RenameFails,
                         testing::Values(RenameFailure{"no TEMP.VOC", nullptr, false},
                                         RenameFailure{"name taken", "OLD.VOC", true},
                                         RenameFailure{"name taken in lower case", "old.voc",
                                                       true}));

// Typing "temp" aims the rename at TEMP.VOC itself. It is reported as a failure, and the file
// keeps its contents.
TEST_F(NameEntry, RenamingTempVocOntoItselfKeepsIt) {
    write_text("TEMP.VOC", "picture");
    host::headless::push_keys("t e m p ENTER");
    qv::name_voc_temp();
    EXPECT_TRUE(shows_text(60, 450, "FILE NOT FOUND", qv::YELLOW));
    EXPECT_EQ(read_text("TEMP.VOC"), "picture");
}

// ESC after typing keeps both the old FILE_NAME and TEMP.VOC.
TEST_F(NameEntry, EscKeepsTempVoc) {
    write_text("TEMP.VOC", "picture");
    host::headless::push_keys("x ESC");
    qv::name_voc_temp();
    EXPECT_STREQ(qv::FILE_NAME, "before");
    EXPECT_EQ(read_text("TEMP.VOC"), "picture");
}

} // namespace
