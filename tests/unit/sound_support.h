// Shared set-up of the sound card tests: a working folder with CTVDSK.DRV, BLASTER set,
// the main screen on the in-memory host with both audio devices, and VOC helpers.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/host/audio.h"
#include "platform/sbkit/sbkit.h"
#include "tests/unit/menus_screen.h"
#include "tests/unit/test_support.h"

namespace sound_test {

using Bytes = std::vector<uint8_t>;

inline Bytes read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void write_file(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline std::filesystem::path staged_driver() {
    return std::filesystem::path(QV8_DATA_STAGE) / "CTVDSK.DRV";
}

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

// A Creative Voice File built block by block.
struct Voc {
    Bytes bytes = {'C', 'r', 'e', 'a', 't', 'i', 'v',  'e',  ' ',  'V',  'o',  'i',  'c',
                   'e', ' ', 'F', 'i', 'l', 'e', 0x1A, 0x1A, 0x00, 0x0A, 0x01, 0x29, 0x11};
    Voc& block(uint8_t type, const Bytes& body) {
        bytes.push_back(type);
        for (int i = 0; i < 3; ++i)
            bytes.push_back(uint8_t(body.size() >> (8 * i)));
        bytes.insert(bytes.end(), body.begin(), body.end());
        return *this;
    }
    Voc& sound(uint8_t time_constant, const Bytes& samples) {
        Bytes body{time_constant, 0};
        body.insert(body.end(), samples.begin(), samples.end());
        return block(1, body);
    }
    Voc& sound_rate(uint32_t rate, const Bytes& samples) {
        Bytes body{uint8_t(rate),
                   uint8_t(rate >> 8),
                   uint8_t(rate >> 16),
                   uint8_t(rate >> 24),
                   8,
                   1,
                   0,
                   0,
                   0,
                   0,
                   0,
                   0};
        body.insert(body.end(), samples.begin(), samples.end());
        return block(9, body);
    }
    Voc& silence(uint16_t count, uint8_t time_constant) {
        uint16_t stored = uint16_t(count - 1);
        return block(3, {uint8_t(stored), uint8_t(stored >> 8), time_constant});
    }
    Voc& repeat(uint16_t count) { return block(6, {uint8_t(count), uint8_t(count >> 8)}); }
    Voc& repeat_end() { return block(7, {}); }
    Voc& end() {
        bytes.push_back(0);
        return *this;
    }
};

// What the recorder must have written for these samples (time constant 173).
inline Bytes recorded_voc(const Bytes& samples) {
    return Voc().sound(173, samples).end().bytes;
}

class SoundCard : public testing::Test {
  protected:
    void SetUp() override {
        menus_screen::main_screen();
        qv::bottom_blank(); // as the main menu leaves it: status area clear, colour yellow
        host::audio::memory::set_devices(true, true);
        setenv("BLASTER", "A220 I5 D1 T4", 1);
        unsetenv("SOUND");
        std::filesystem::copy_file(staged_driver(), "CTVDSK.DRV");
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
