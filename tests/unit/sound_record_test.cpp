// record_to_disk on the in-memory host: the card messages, TEMP.VOC as recorded, Esc,
// other keys, a closed window and the error display.
#include "platform/conio/conio.h"
#include "platform/dos/dos.h"
#include "platform/host/headless.h"
#include "src/qv.h"
#include "src/sound/loaddrv.h"
#include "src/sound/rec_disk.h"
#include "src/ui/menus.h"
#include "tests/unit/sound_support.h"

using namespace sound_test;

namespace {

// SetUp writes a short finished recording to TEMP.VOC before each test, so a test can tell whether
// record_to_disk replaced the file or left it alone.
class RecordToDisk : public SoundCard {
  protected:
    void SetUp() override {
        SoundCard::SetUp();
        write_file("TEMP.VOC", older);
    }
    // Runs record_to_disk and returns what it printed on stdout.
    std::string record() {
        // Anything record_to_disk prints, such as LoadDriver's missing-file line, is captured so
        // tests can compare it exactly, including the empty string.
        testing::internal::CaptureStdout();
        qv::record_to_disk();
        return testing::internal::GetCapturedStdout();
    }
    bool shows(const char* first, const char* second = nullptr) {
        // With no second line given, the band below the first line must be all black, so an
        // unexpected second line fails the check.
        return status_shows(414, first) &&
               (second ? status_shows(428, second) : status_blank(421, 430));
    }
    // Ten samples only, so it differs from every recording the tests capture and any replacement
    // shows.
    const Bytes older = Voc().sound(173, ramp(10)).end().bytes;
};

// One way the card set-up can fail: BLASTER's text, whether the host has audio devices, whether
// CTVDSK.DRV is present, the two status lines expected and what is expected on stdout.
struct CardFailure {
    const char* name;
    const char* blaster; // null: unset
    bool audio;
    bool driver_file;
    const char* first;
    const char* second;
    const char* printed;
};

class CardMessages : public RecordToDisk, public testing::WithParamInterface<CardFailure> {};

TEST_P(CardMessages, ShowTheFirstFailureAndLeaveTempVocAlone) {
    const CardFailure& c = GetParam();
    if (c.blaster)
        setenv("BLASTER", c.blaster, 1);
    else
        unsetenv("BLASTER");
    // Input and output are given the same flag, so a case without audio has neither device.
    host::headless::set_devices(c.audio, c.audio);
    if (!c.driver_file) std::filesystem::remove("CTVDSK.DRV");
    EXPECT_EQ(record(), c.printed);
    EXPECT_TRUE(shows(c.first, c.second));
    // Each of these failures comes before the file is touched, so TEMP.VOC keeps the older
    // recording.
    EXPECT_EQ(read_file("TEMP.VOC"), older);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, CardMessages,
    testing::Values(CardFailure{"BlasterUnset", nullptr, true, true, "BLASTER environment not set",
                                "or incomplete or invalid", ""},
                    CardFailure{"NoInterrupt", "A220 D1 T4", true, true,
                                "BLASTER environment not set", "or incomplete or invalid", ""},
                    CardFailure{"BadAddress", "A300 I5 D1", true, true,
                                "BLASTER environment not set", "or incomplete or invalid", ""},
                    CardFailure{"NoAudio", "A220 I5 D1 T4", false, true,
                                "Sound Blaster Card not found", "or wrong I/O settings", ""},
                    CardFailure{"NoDriverFile", "A220 I5 D1 T4", true, false,
                                "Error in loading ctvdsk.drv", nullptr,
                                "Driver file does not exist.\n"}),
    [](const testing::TestParamInfo<CardFailure>& p) { return std::string(p.param.name); });

// Samples given with set_capture end by themselves, so recording stops without a key and nothing
// is printed.
TEST_F(RecordToDisk, RecordsTheCaptureIntoTempVocUntilItEnds) {
    Bytes samples = ramp(30000);
    host::headless::set_capture(samples);
    EXPECT_EQ(record(), "");
    EXPECT_EQ(read_file("TEMP.VOC"), recorded_voc(samples));
    EXPECT_TRUE(shows("Picture recording ended"));
}

// The driver takes the old file over only once its input has started.
TEST_F(RecordToDisk, InputThatCannotStartLeavesTempVocAlone) {
    host::headless::set_devices(false, true); // a card that only plays
    record();
    EXPECT_TRUE(shows("Driver error =", "10"));
    EXPECT_EQ(read_file("TEMP.VOC"), older);
}

TEST_F(RecordToDisk, ReadOnlyTempVocIsAFileErrorAndStaysAsItWas) {
    // Without the owner's write bit, TEMP.VOC cannot be opened for writing; this is reported as a
    // create error and its contents stay as they were.
    std::filesystem::permissions("TEMP.VOC", std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::remove);
    host::headless::set_capture(ramp(3000));
    record();
    EXPECT_TRUE(shows("Create file error", "TEMP.VOC"));
    EXPECT_EQ(read_file("TEMP.VOC"), older);
}

// The old file is far longer than the new one, so an exact match shows the file was cut to the new
// length rather than overwritten in place.
TEST_F(RecordToDisk, ANewRecordingReplacesALongerOne) {
    write_file("TEMP.VOC", recorded_voc(ramp(50000)));
    Bytes samples = ramp(100, 7);
    host::headless::set_capture(samples);
    record();
    EXPECT_EQ(read_file("TEMP.VOC"), recorded_voc(samples));
}

// F1, a and Enter neither stop the recording nor stay in the keyboard buffer; only Esc ends it,
// and the file holds the 5000 samples pushed.
TEST_F(RecordToDisk, EscStopsWithWhatWasCapturedAndOtherKeysAreDropped) {
    Bytes samples = ramp(5000);
    host::headless::push_capture(samples); // the input goes on: only Esc ends it
    // the trailing wait keeps the script open: a used-up script answers Esc
    host::headless::push_keys("F1 a ENTER ESC WAIT:600000");
    record();
    EXPECT_EQ(read_file("TEMP.VOC"), recorded_voc(samples));
    EXPECT_TRUE(shows("Picture recording ended"));
    EXPECT_EQ(conio::bioskey(1), 0) << "a key was left in the keyboard buffer";
}

// A closed window ends the recording and still leaves a complete file, end block included.
TEST_F(RecordToDisk, ClosingTheWindowStopsTheRecordingWithACompleteFile) {
    Bytes samples = ramp(700);
    host::headless::push_capture(samples);
    host::headless::close_window();
    record();
    EXPECT_EQ(read_file("TEMP.VOC"), recorded_voc(samples));
}

// Twenty runs must leave the largest free block and the driver pointer as they were, so every run
// gives back the driver memory it took.
TEST_F(RecordToDisk, ManyRecordingsGiveTheDriversMemoryBack) {
    unsigned seg;
    // allocmem for 0xFFFF paragraphs fails and returns the largest free block, taken as the
    // baseline.
    int before = dos::allocmem(0xFFFF, &seg);
    for (int i = 0; i < 20; ++i) {
        host::headless::set_capture(ramp(100));
        record();
    }
    EXPECT_EQ(dos::allocmem(0xFFFF, &seg), before);
    EXPECT_EQ(sb::ctvdsk_drv, nullptr);
}

TEST_F(RecordToDisk, CreateErrorNamesTheFile) {
    std::filesystem::remove("TEMP.VOC");
    std::filesystem::create_directory("TEMP.VOC"); // a directory cannot be created over
    record();
    EXPECT_TRUE(shows("Create file error", "TEMP.VOC"));
}

// Sixteen zero bytes load as an image but do not work as the driver: the error is driver error 1
// with no DOS error, and TEMP.VOC is untouched.
TEST_F(RecordToDisk, DriverErrorAloneWhenDosHasNone) {
    write_file("CTVDSK.DRV", Bytes(16, 0)); // not the driver
    record();
    EXPECT_TRUE(shows("Driver error =", "1"));
    EXPECT_EQ(read_file("TEMP.VOC"), older) << "the driver never started";
}

// Inside the block, writes stop after ten bytes, so the DOS error code replaces the driver's on
// screen; the limit is lifted at the block's end, before the screen is checked.
TEST_F(RecordToDisk, DosErrorReplacesTheDriverError) {
    {
        FileSizeLimit tiny(10); // not even the header fits
        record();
    }
    EXPECT_TRUE(shows("Dos error =", "39"));
}

// F2 in the main menu: an error of the recording stays on screen until a key; only then
// is TEMP.VOC decoded as after any recording, so an old picture never passes for a new one.
struct ReceiveError {
    // arrange sets up the failure before the menu runs; first and second are the two lines
    // expected while the error waits for a key.
    const char* name;
    std::function<void()> arrange;
    const char* first;
    const char* second;
};

class ReceiveErrors : public RecordToDisk, public testing::WithParamInterface<ReceiveError> {};

TEST_P(ReceiveErrors, StayUntilAKeyThenTempVocIsDecoded) {
    const ReceiveError& c = GetParam();
    c.arrange();
    const std::string kept = (folder.path() / "kept.png").string();
    // The snapshot is taken while the error waits; Enter dismisses it, the decode follows, and Esc
    // leaves the menu.
    host::headless::push_keys("F2 SNAP:" + kept + " ENTER ESC");
    qv::menu_1();
    const menus_screen::Picture shown = menus_screen::read_snap(kept);
    EXPECT_TRUE(menus_screen::shows_text(shown, 385, 414, c.first, qv::YELLOW));
    EXPECT_TRUE(menus_screen::shows_text(shown, 385, 428, c.second, qv::YELLOW));
    // Rows 432 to 478 are 47 rows, all of which must still be black under the message.
    EXPECT_EQ(menus_screen::count(shown, 1, 432, 638, 478, qv::BLACK), 638 * 47)
        << "the decode had begun under the message";
    // FILE_NAME padded with spaces to thirteen characters and "Display Complete" on the status
    // line show that the decode ran after the key.
    EXPECT_STREQ(qv::FILE_NAME, "TEMP.VOC     ");
    EXPECT_TRUE(status_shows(414, "Display Complete"));
}

INSTANTIATE_TEST_SUITE_P(
    Menu, ReceiveErrors,
    testing::Values(ReceiveError{"BlasterUnset", [] { unsetenv("BLASTER"); },
                                 "BLASTER environment not set", "or incomplete or invalid"},
                    ReceiveError{"InputCannotStart",
                                 [] { host::headless::set_devices(false, true); },
                                 "Driver error =", "10"},
                    ReceiveError{"ReadOnlyTempVoc",
                                 [] {
                                     // Removing the write bit makes the recorder's open of
                                     // TEMP.VOC fail with the create-file error.
                                     std::filesystem::permissions(
                                         "TEMP.VOC", std::filesystem::perms::owner_write,
                                         std::filesystem::perm_options::remove);
                                 },
                                 "Create file error", "TEMP.VOC"}),
    [](const testing::TestParamInfo<ReceiveError>& p) { return std::string(p.param.name); });

} // namespace
