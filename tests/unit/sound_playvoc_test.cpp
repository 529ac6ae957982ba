// playvoc on the in-memory host: F4's messages, the keys while sending, and errors.
#include "platform/conio/conio.h"
#include "platform/host/headless.h"
#include "src/qv.h"
#include "src/sound/playvoc.h"
#include "src/ui/menus.h"
#include "tests/unit/sound_support.h"

using namespace sound_test;

namespace {

class PlayVoc : public SoundCard {
  protected:
    void SetUp() override {
        SoundCard::SetUp();
        std::strcpy(qv::FILE_NAME, "TEMP.VOC");
    }
    bool shows(const char* first, const char* second) {
        return (first ? status_shows(430, first) : status_blank(423, 430)) &&
               status_shows(441, second);
    }
    // Loops for ever around its first samples, then a tail that only a break reaches.
    void write_endless(const Bytes& tail) {
        write_file(
            "TEMP.VOC",
            Voc().repeat(0xFFFF).sound(173, ramp(200)).repeat_end().sound(173, tail).end().bytes);
    }
};

TEST_F(PlayVoc, SendsTheFileAndSaysPictureComplete) {
    Bytes samples = ramp(1200);
    write_file("TEMP.VOC", Voc().sound(173, samples).end().bytes);
    qv::playvoc();
    EXPECT_EQ(host::headless::played(), samples);
    EXPECT_TRUE(shows(nullptr, "Picture complete"));
}

TEST_F(PlayVoc, EnterBreaksAnEndlessLoopAtOnce) {
    Bytes tail = ramp(64, 9);
    write_endless(tail);
    // the trailing wait keeps the script open: a used-up script answers Esc
    host::headless::push_keys("WAIT:30 ENTER WAIT:600000");
    qv::playvoc();
    const Bytes& played = host::headless::played();
    ASSERT_GE(played.size(), tail.size());
    EXPECT_EQ(Bytes(played.end() - long(tail.size()), played.end()), tail);
    EXPECT_TRUE(shows(nullptr, "Picture complete"));
}

TEST_F(PlayVoc, EscStopsAndOnlyResumesAPause) {
    write_endless(ramp(10));
    host::headless::push_keys("WAIT:20 SPACE ESC ESC WAIT:600000");
    qv::playvoc(); // returns only if the second Esc stopped the loop
    EXPECT_EQ(conio::bioskey(1), 0);
    EXPECT_TRUE(shows(nullptr, "Picture complete"));
}

TEST_F(PlayVoc, ClosingTheWindowStopsAnEndlessLoop) {
    write_endless(ramp(10));
    host::headless::close_window();
    qv::playvoc(); // every key request answers Esc from now on
    EXPECT_TRUE(shows(nullptr, "Picture complete"));
}

TEST_F(PlayVoc, PauseWaitsForAKey) {
    Bytes samples = ramp(2400);
    write_file("TEMP.VOC", Voc().sound(173, samples).end().bytes);
    // a pause may come before the first sample is sent; the open script lets the rest play
    host::headless::push_keys("SPACE WAIT:150 x WAIT:600000");
    auto start = std::chrono::steady_clock::now();
    qv::playvoc();
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(150));
    EXPECT_EQ(host::headless::played(), samples);
}

TEST_F(PlayVoc, MissingFileIsACreateFileError) {
    qv::playvoc();
    EXPECT_TRUE(shows("Create file error", "TEMP.VOC"));
    EXPECT_TRUE(host::headless::played().empty());
}

TEST_F(PlayVoc, CardMessagesUseThePlaybackLines) {
    unsetenv("BLASTER");
    qv::playvoc();
    EXPECT_TRUE(shows("BLASTER environment not set", "or incomplete or invalid"));
}

TEST_F(PlayVoc, ANonVoiceFileIsADriverError) {
    write_file("TEMP.VOC", Bytes(64, 'z'));
    qv::playvoc();
    EXPECT_TRUE(status_shows(414, "Driver error =") && status_shows(428, "22"));
}

// F4 and F5 in the main menu: an error stays on screen until the next key, which the
// menu then handles as usual (F3 does nothing), and the status area is clear after it.
struct TransmitError {
    const char* name;
    const char* keys;
    const char* first;
    const char* second;
    int y_first, y_second;
};

class TransmitErrors : public PlayVoc, public testing::WithParamInterface<TransmitError> {};

TEST_P(TransmitErrors, StayUntilTheNextKey) {
    const TransmitError& c = GetParam();
    write_file("SEND.VOC", Bytes(64, 'z'));
    const std::string kept = (folder.path() / "kept.png").string();
    const std::string after = (folder.path() / "after.png").string();
    host::headless::push_keys(std::string(c.keys) + " SNAP:" + kept + " F3 SNAP:" + after + " ESC");
    qv::menu_1();
    const menus_screen::Picture shown = menus_screen::read_snap(kept);
    EXPECT_TRUE(menus_screen::shows_text(shown, 385, c.y_first, c.first, qv::YELLOW));
    EXPECT_TRUE(menus_screen::shows_text(shown, 385, c.y_second, c.second, qv::YELLOW));
    EXPECT_EQ(menus_screen::count(menus_screen::read_snap(after), 1, 398, 638, 478, qv::BLACK),
              638 * 81);
}

INSTANTIATE_TEST_SUITE_P(
    Menu, TransmitErrors,
    testing::Values(TransmitError{"MissingTempVoc", "F4", "Create file error", "TEMP.VOC", 430,
                                  441},
                    TransmitError{"NotAVoiceFile", "F5 1", "Driver error =", "22", 414, 428}),
    [](const testing::TestParamInfo<TransmitError>& p) { return std::string(p.param.name); });

} // namespace
