// Key scripts: parsing, lazy serving with WAIT, SNAP screenshots, and the end of a script.
#include <gtest/gtest.h>
#include <png.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/conio/conio.h"
#include "platform/host/headless.h"
#include "platform/host/host.h"
#include "platform/host/script.h"
#include "platform/machine.h"
#include "platform/vga/vga.h"
#include "tests/unit/menus_screen.h"
#include "tests/unit/test_support.h"

namespace {

using Kind = host::script::Step::Kind;
using Clock = std::chrono::steady_clock;
using menus_screen::Png;
using menus_screen::read_png;
using test_support::read_text;

TEST(HostScript, ParsesEveryKindOfToken) {
    std::vector<host::script::Step> steps;
    std::string error;
    // Spaces, tabs and newlines all separate tokens. "#" is a character key, not a comment, and
    // lower-case "esc" is Esc. The result is eight steps, with F6 at 0x40 and ALT+F2 at 0x69.
    ASSERT_TRUE(
        host::script::parse("  F6\tALT+F2 s\n7 # WAIT:250 SNAP:out/a.png esc ", steps, error))
        << error;
    ASSERT_EQ(steps.size(), 8u);
    EXPECT_EQ(steps[0].key.scan, 0x40);
    EXPECT_EQ(steps[1].key.scan, 0x69);
    EXPECT_EQ(steps[2].key.ch, 's');
    EXPECT_EQ(steps[3].key.ch, '7');
    EXPECT_EQ(steps[4].key.ch, '#');
    EXPECT_EQ(steps[5].kind, Kind::wait);
    EXPECT_EQ(steps[5].wait_ms, 250);
    EXPECT_EQ(steps[6].kind, Kind::snap);
    EXPECT_EQ(steps[6].path, "out/a.png");
    EXPECT_EQ(steps[7].key.ch, 27);
}

TEST(HostScript, BadTokensAreNamedAndNothingIsAdded) {
    for (const char* bad :
         {"F11", "WAIT:", "WAIT:-5", "WAIT:1x", "WAIT:99999999999", "SNAP:", "ab", "\xc3\xa9"}) {
        std::vector<host::script::Step> steps(1);
        std::string error;
        EXPECT_FALSE(host::script::parse(std::string("F1 ") + bad + " F2", steps, error)) << bad;
        EXPECT_NE(error.find(std::string("\"") + bad + "\""), std::string::npos) << error;
        EXPECT_EQ(steps.size(), 1u);
    }
}

class HostScriptRun : public testing::Test {
  protected:
    // Resetting before and after keeps pushed keys and the closed state from passing between
    // tests.
    void SetUp() override { platform::reset(); }
    void TearDown() override { platform::reset(); }

    // The next key the keyboard hands the program, waiting for it.
    static host::PcKey next_key() {
        // bioskey(0) packs the scan code in the high byte and the character in the low byte.
        int word = conio::bioskey(0);
        return {uint8_t(word >> 8), uint8_t(word & 0xFF)};
    }
    // A key waiting now, taken.
    static bool poll_key(host::PcKey& key) {
        conio::idle();
        if (conio::bioskey(1) == 0) return false;
        key = next_key();
        return true;
    }
};

TEST_F(HostScriptRun, UsedUpScriptAnswersEscForever) {
    host::headless::push_keys("a F1");
    // Once the script runs out, each request answers Esc (scan 1, char 27). The host counts as
    // closed only after those answers. A key pushed afterwards is still not delivered.
    EXPECT_EQ(next_key().ch, 'a');
    EXPECT_EQ(next_key().scan, 0x3B);
    EXPECT_FALSE(host::closed());
    for (int i = 0; i < 3; ++i) {
        host::PcKey key = next_key();
        EXPECT_EQ(key.ch, 27);
        EXPECT_EQ(key.scan, 1);
    }
    EXPECT_TRUE(host::closed());
    host::headless::push_key({0x1E, 'a'}); // nobody is typing any more
    EXPECT_EQ(next_key().ch, 27);
}

TEST_F(HostScriptRun, ClosedWindowAnswersEsc) {
    host::headless::push_key({0x1E, 'a'});
    // Closing the window drops the key already pushed, so Esc comes first.
    host::headless::close_window();
    EXPECT_TRUE(host::closed());
    EXPECT_EQ(next_key().ch, 27);
}

TEST_F(HostScriptRun, WaitHoldsTheNextKeyFromWhenItIsReached) {
    host::headless::push_keys("a WAIT:40 b");
    EXPECT_EQ(next_key().ch, 'a');
    // The 60 ms sleep happens before WAIT is reached, so it must not count toward the 40 ms. The
    // first poll after reaching it must still find no key.
    std::this_thread::sleep_for(std::chrono::milliseconds(60)); // not yet reached: no head start
    host::PcKey key;
    auto reached = Clock::now();
    EXPECT_FALSE(poll_key(key));
    while (!poll_key(key))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_GE(Clock::now() - reached, std::chrono::milliseconds(40));
    EXPECT_EQ(key.ch, 'b');
}

TEST_F(HostScriptRun, TypedKeysComeBeforeTheScript) {
    host::headless::push_keys("b");
    // A key pushed directly is served before the script's own keys, even though the script was
    // queued first.
    host::headless::push_key({0x1E, 'a'});
    EXPECT_EQ(next_key().ch, 'a');
    EXPECT_EQ(next_key().ch, 'b');
}

TEST_F(HostScriptRun, SnapWritesThePaletteEntriesAndTheDac) {
    test_support::TempFolder folder;
    vga::set_mode(5, 3);
    vga::Screen& s = vga::screen();
    // Pixel i holds i*17 truncated to a byte, so the PNG's index data must equal the screen bytes
    // exactly.
    for (size_t i = 0; i < s.pixels.size(); ++i)
        s.pixels[i] = static_cast<uint8_t>(i * 17);
    s.dac[0] = {0, 0, 0};
    s.dac[17] = {63, 32, 1};
    s.dac[255] = {0x7F, 62, 21}; // the DAC keeps the low 6 bits
    host::headless::push_keys("a SNAP:shot.png");
    EXPECT_EQ(next_key().ch, 'a');
    EXPECT_FALSE(std::filesystem::exists("shot.png"))
        << "SNAP is reached only when the next key is asked for";
    EXPECT_EQ(next_key().ch, 27);

    Png png = read_png("shot.png");
    ASSERT_EQ(png.width, 5);
    ASSERT_EQ(png.height, 3);
    EXPECT_EQ(png.bit_depth, 8);
    EXPECT_EQ(png.colour_type, PNG_COLOR_TYPE_PALETTE);
    EXPECT_EQ(png.pixels, s.pixels);
    ASSERT_EQ(png.palette.size(), 256u);
    auto rgb = [&](int i) {
        return std::array<int, 3>{png.palette[i].red, png.palette[i].green, png.palette[i].blue};
    };
    // Each 6-bit level is scaled up to 8 bits as (v*255 + 31)/63. For example, 32 gives 130, 1
    // gives 4, and 0x7F keeps its low 6 bits, 63, giving 255.
    EXPECT_EQ(rgb(0), (std::array<int, 3>{0, 0, 0}));
    EXPECT_EQ(rgb(17), (std::array<int, 3>{255, 130, 4}));
    EXPECT_EQ(rgb(255), (std::array<int, 3>{255, 251, 85}));

    // Writing the same screen directly must give a file byte-identical to the SNAP's.
    ASSERT_TRUE(vga::write_png("again.png"));
    EXPECT_EQ(read_text("again.png"), read_text("shot.png"));
}

TEST_F(HostScriptRun, SnapThatCannotBeWrittenDoesNotStopTheScript) {
    test_support::TempFolder folder;
    // No mode has been set yet, so the SNAP writes nothing. The later SNAP into a missing folder
    // also fails, but neither failure stops the keys that follow.
    host::headless::push_keys("SNAP:text-mode.png a");
    EXPECT_EQ(next_key().ch, 'a');
    EXPECT_FALSE(std::filesystem::exists("text-mode.png"));
    vga::set_mode(2, 2);
    host::headless::push_keys("SNAP:no/such/folder/x.png b");
    EXPECT_EQ(next_key().ch, 'b');
}

} // namespace
