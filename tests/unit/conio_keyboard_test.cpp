// The BIOS key queue: getch's two halves of an extended key, bioskey, kbhit, and what a
// closed window or a script that runs out leaves the program.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "platform/conio/conio.h"
#include "platform/host/headless.h"
#include "platform/host/host.h"
#include "platform/machine.h"
#include "platform/vga/vga.h"
#include "tests/unit/test_support.h"

namespace {

// A zero character makes F1 an extended key, handed out as 0 and then its scan code 0x3B.
constexpr host::PcKey kF1{0x3B, 0};
constexpr host::PcKey kLetterA{0x1E, 'a'};

// SetUp and TearDown both reset, so queued keys, half-read keys and a closed window do not carry
// over from one test to the next.
class ConioKeyboard : public testing::Test {
  protected:
    void SetUp() override { platform::reset(); }
    void TearDown() override { platform::reset(); }

    // kbhit looks at the host only now and then: poll it as a menu loop does.
    template <typename Test> static int poll_until(Test test) {
        auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        int got = 0;
        while (!(got = test()) && std::chrono::steady_clock::now() < give_up) {
        }
        return got;
    }
};

TEST_F(ConioKeyboard, ExtendedKeyComesInTwoHalvesAndTheSecondStaysQueued) {
    host::headless::push_key(kF1);
    host::headless::push_key(kLetterA);
    EXPECT_EQ(conio::getch(), 0);
    EXPECT_TRUE(conio::kbhit()) << "the scan code is still waiting";
    EXPECT_EQ(conio::getch(), 0x3B);
    EXPECT_EQ(conio::getch(), 'a');
}

TEST_F(ConioKeyboard, BioskeyReadsAndTestsWholeKeys) {
    EXPECT_EQ(conio::bioskey(1), 0);
    host::headless::push_key(kF1);
    host::headless::push_key(kLetterA);
    // bioskey puts the scan code in the high byte and the character in the low byte: F1 gives
    // 0x3B00 and 'a' gives 0x1E << 8 | 0x61 = 0x1E61. Mode 1 only looks at the key, while mode 0
    // takes it.
    EXPECT_EQ(poll_until([] { return conio::bioskey(1); }), 0x3B00);
    EXPECT_EQ(conio::bioskey(1), 0x3B00) << "testing does not remove the key";
    EXPECT_EQ(conio::bioskey(0), 0x3B00);
    EXPECT_EQ(conio::bioskey(0), 0x1E61);
    EXPECT_EQ(conio::bioskey(1), 0);
}

TEST_F(ConioKeyboard, KbhitSeesATypedKeyWithoutTakingIt) {
    EXPECT_FALSE(conio::kbhit());
    host::headless::push_key(kLetterA);
    EXPECT_TRUE(poll_until(conio::kbhit));
    EXPECT_TRUE(conio::kbhit());
    EXPECT_EQ(conio::getch(), 'a');
}

TEST_F(ConioKeyboard, IdleTakesATypedKeyAtOnce) {
    host::headless::push_key(kLetterA);
    conio::idle();
    // no polling: the very next test sees the key
    EXPECT_EQ(conio::bioskey(1), kLetterA.scan << 8 | kLetterA.ch);
}

// Once the window is closed, every read gives Esc, both as getch's 27 and as bioskey's scan 0x01
// with 0x1B.
TEST_F(ConioKeyboard, ClosedWindowGivesEscAtOnceAndForever) {
    host::headless::close_window();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(conio::getch(), 27);
        EXPECT_EQ(conio::bioskey(0), 0x011B);
    }
    EXPECT_TRUE(poll_until(conio::kbhit));
}

TEST_F(ConioKeyboard, ScriptIsTakenOneKeyAtATime) {
    test_support::TempFolder folder;
    vga::set_mode(8, 8);
    host::headless::push_keys("F2 SNAP:after-f2.png s");
    EXPECT_TRUE(poll_until(conio::kbhit));
    EXPECT_EQ(conio::getch(), 0);
    EXPECT_EQ(conio::getch(), 0x3C);
    // The snapshot step only runs when the key after it is asked for.
    EXPECT_FALSE(std::filesystem::exists("after-f2.png")) << "F2's action has not run yet";
    EXPECT_EQ(conio::getch(), 's');
    EXPECT_TRUE(std::filesystem::exists("after-f2.png"));
    // When the script runs out, getch gives Esc and the host reports itself closed.
    EXPECT_EQ(conio::getch(), 27);
    EXPECT_TRUE(host::closed());
}

TEST_F(ConioKeyboard, ResetForgetsAHalfReadKey) {
    host::headless::push_key(kF1);
    EXPECT_EQ(conio::getch(), 0);
    // The reset drops the F1 scan code that getch had not handed out yet.
    platform::reset();
    host::headless::push_key(kLetterA);
    EXPECT_EQ(conio::getch(), 'a');
}

} // namespace
