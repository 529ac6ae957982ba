// The parameter keys: each step, its clamp, and the read-out redrawn every time.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/graphics/graphics.h"
#include "src/qv.h"
#include "src/ui/contrast.h"
#include "tests/unit/test_support.h"

namespace {

struct ClampCase {
    const char* name;
    int key;
    int16_t* parameter;
    int16_t start;
    std::vector<int16_t> after_each_press;
    int readout_y;
};

void PrintTo(const ClampCase& c, std::ostream* os) {
    *os << c.name;
}

std::vector<ClampCase> clamp_cases() {
    return {
        {"SyncHigher", qv::KEY_ALT_F1, &qv::sync, 1350, {1400, 1450, 1500, 1500}, 30},
        {"SyncLower",
         qv::KEY_ALT_F2,
         &qv::sync,
         1350,
         {1300, 1250, 1200, 1150, 1100, 1050, 1000, 1000},
         30},
        {"BrightHigher", qv::KEY_ALT_F3, &qv::black, 1500, {1550, 1600, 1600}, 50},
        {"BrightLower",
         qv::KEY_ALT_F4,
         &qv::black,
         1500,
         {1450, 1400, 1350, 1300, 1250, 1200, 1200},
         50},
        {"ContrastHigher", qv::KEY_ALT_F5, &qv::increment, 12, {13, 14, 15, 16, 17, 17}, 70},
        {"ContrastLower",
         qv::KEY_ALT_F6,
         &qv::increment,
         12,
         {11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 2},
         70},
        // from a value off the 50 Hz grid the clamp still lands on the limit
        {"SyncHigherOffGrid", qv::KEY_ALT_F1, &qv::sync, 1475, {1500}, 30},
        {"BrightLowerOffGrid", qv::KEY_ALT_F4, &qv::black, 1220, {1200}, 50},
    };
}

class ClampTable : public testing::TestWithParam<ClampCase> {
  protected:
    void SetUp() override { test_support::headless_screen(); }
    // The box is cleared (nothing of the red scribble is left), and in the blank stretch
    // of the label (x 164 to 219) only the value's digits are lit, ending at x = 197.
    static void expect_value_drawn(int y, int digits) {
        int first = 640, last = -1;
        for (int row = y - 10; row <= y; ++row)
            for (int x = 100; x <= 230; ++x) {
                const unsigned v = bgi::getpixel(x, row);
                ASSERT_TRUE(v == qv::BLACK || v == qv::YELLOW) << "at " << x << "," << row;
                if (v == qv::YELLOW && x >= 164 && x <= 219) {
                    first = std::min(first, x);
                    last = std::max(last, x);
                }
            }
        EXPECT_GE(first, 198 - 8 * digits);
        EXPECT_LT(first, 198 - 8 * (digits - 1));
        EXPECT_LE(last, 197);
    }
};

// Each press changes the value by its step up to the limit and redraws the read-out, at
// the limit too: a box scribbled over comes back showing the value.
TEST_P(ClampTable, StepsClampAndRedraw) {
    const auto& c = GetParam();
    *c.parameter = c.start;
    for (int16_t expected : c.after_each_press) {
        bgi::setfillstyle(bgi::SOLID_FILL, qv::RED);
        bgi::bar(100, c.readout_y - 10, 230, c.readout_y);
        qv::DONE = 1;
        ASSERT_TRUE(qv::parameter_key(c.key));
        EXPECT_EQ(*c.parameter, expected);
        EXPECT_EQ(qv::DONE, 0);
        EXPECT_EQ(std::string(qv::buf),
                  std::string(6 - std::to_string(expected).size(), ' ') + std::to_string(expected));
        expect_value_drawn(c.readout_y, int(std::to_string(expected).size()));
    }
    EXPECT_EQ(bgi::getcolor(), qv::YELLOW);
}

INSTANTIATE_TEST_SUITE_P(Keys, ClampTable, testing::ValuesIn(clamp_cases()),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(ParameterKeys, OtherKeysAreNotParameterKeys) {
    for (int key : {int(qv::KEY_F1), qv::KEY_ALT_F1 - 1, qv::KEY_ALT_F6 + 1, int('A')})
        EXPECT_FALSE(qv::parameter_key(key)) << key;
}

} // namespace
