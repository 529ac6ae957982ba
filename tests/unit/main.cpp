// Every unit test runs on the in-memory host: no window, no audio devices.
#include <gtest/gtest.h>

#include "platform/host/host.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    host::use_memory_backend();
    return RUN_ALL_TESTS();
}
