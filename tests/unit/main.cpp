// Every unit test starts on a machine just switched on, with the headless host (no window,
// no audio devices), and with the program's globals as it starts: nothing is left over from
// the test before.
#include <gtest/gtest.h>

#include "platform/machine.h"
#include "tests/unit/program_state.h"

namespace {

class PowerOnEachTest : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override {
        platform::reset();
        program_state::program_start_state();
    }
};

} // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new PowerOnEachTest);
    return RUN_ALL_TESTS();
}
