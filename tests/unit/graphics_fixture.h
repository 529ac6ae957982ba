// A 640 x 480 x 256 graphics mode through the whole library: the generated GEN480.BGI in a
// temporary current folder, installed and initialised as the program does it.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/graphics/graphics.h"
#include "platform/host/host.h"
#include "platform/machine.h"
#include "platform/vga/vga.h"
#include "tests/unit/test_support.h"

namespace graphics_test {

using test_support::fill_screen;
using test_support::pixel;

inline void stage_driver(const std::string& name) {
    std::filesystem::copy_file(test_support::staged(name + ".BGI"), name + ".BGI");
}

// Painted pixels that differ from what want(x, y) says, as "(x,y)" list (at most a few).
inline std::string mismatches(const std::function<uint8_t(int, int)>& want) {
    std::string out;
    int count = 0;
    const auto& s = vga::screen();
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x)
            if (pixel(x, y) != want(x, y) && ++count <= 5)
                out += "(" + std::to_string(x) + "," + std::to_string(y) +
                       ")=" + std::to_string(pixel(x, y)) + " ";
    return count ? std::to_string(count) + " wrong: " + out : "";
}

struct Box {
    int left, top, right, bottom;
    bool operator==(const Box&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Box& b) {
    return os << "(" << b.left << "," << b.top << ")-(" << b.right << "," << b.bottom << ")";
}

// The smallest box around the pixels holding value; left > right when there are none.
inline Box painted_box(uint8_t value) {
    Box b{1 << 20, 1 << 20, -1, -1};
    const auto& s = vga::screen();
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x)
            if (pixel(x, y) == value)
                b = {std::min(b.left, x), std::min(b.top, y), std::max(b.right, x),
                     std::max(b.bottom, y)};
    return b;
}

class Screen640 : public testing::Test {
  protected:
    void SetUp() override {
        platform::reset();
        stage_driver("GEN480");
        int driver = bgi::installuserdriver("GEN480", nullptr), mode = 1;
        bgi::initgraph(&driver, &mode, "");
        ASSERT_EQ(bgi::graphresult(), bgi::grOk);
    }
    void TearDown() override { bgi::closegraph(); }

    test_support::TempFolder folder;
};

} // namespace graphics_test
