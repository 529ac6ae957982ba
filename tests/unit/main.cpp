// Every unit test starts on a machine just switched on, with the headless host: no
// window, no audio devices, nothing left over from the test before.
#include <gtest/gtest.h>

#include "platform/machine.h"

namespace {

class PowerOnEachTest : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override { platform::reset(); }
};

} // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new PowerOnEachTest);
    return RUN_ALL_TESTS();
}
