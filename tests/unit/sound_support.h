// Shared set-up of the sound card tests: a working folder with CTVDSK.DRV, BLASTER set,
// the main screen on the in-memory host with both audio devices, and VOC helpers.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/host/headless.h"
#include "platform/sbkit/sbkit.h"
#include "tests/unit/menus_screen.h"
#include "tests/unit/test_support.h"
#include "tests/unit/voc_fixture.h"

namespace sound_test {

using test_support::FileSizeLimit;
using test_support::read_file;
using test_support::staged;
using test_support::write_file;
using voc_fixture::Bytes;
using voc_fixture::Voc;

// Waits up to five seconds for pred; true when it came.
inline bool eventually(const std::function<bool()>& pred) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Samples that show their order: a ramp that never hits the terminator's value by chance.
inline Bytes ramp(size_t count, int start = 0) {
    Bytes b(count);
    for (size_t i = 0; i < count; ++i)
        b[i] = uint8_t(1 + (start + i) % 255);
    return b;
}

// What the recorder must have written for these samples (time constant 173).
inline Bytes recorded_voc(const Bytes& samples) {
    return Voc().sound(173, samples).end().bytes;
}

class SoundCard : public testing::Test {
  protected:
    void SetUp() override {
        menus_screen::main_screen();
        qv::bottom_blank(); // as the main menu leaves it: status area clear, colour yellow
        host::headless::set_devices(true, true);
        setenv("BLASTER", "A220 I5 D1 T4", 1);
        unsetenv("SOUND");
        std::filesystem::copy_file(staged("CTVDSK.DRV"), "CTVDSK.DRV");
    }
    void TearDown() override {
        unsetenv("BLASTER");
        unsetenv("SOUND");
    }
    bool status_shows(int y, const char* text) {
        return menus_screen::shows_text(385, y, text, qv::YELLOW);
    }
    bool status_blank(int top, int bottom) {
        return menus_screen::count(menus_screen::live(), 1, top, 638, bottom, qv::BLACK) ==
               638 * (bottom - top + 1);
    }
    test_support::TempFolder folder;
};

} // namespace sound_test
