// QV.CFG on later runs: the fixed-position reader and its refusals.
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>

#include "src/app/choose.h"
#include "src/qv.h"
#include "test_support.h"

namespace {

// One readable QV.CFG: the file's name and text, then the driver, mode and pcx family it must
// leave in qv and the driver name it must write.
struct ConfigCase {
    const char* file_name;
    const char* text;
    int driver;
    int mode;
    int family;
    const char* driver_name;
};

// Every accepted file must also hand back dummy_autodetect and an allowed value of 1; in the
// refused cases the process exits inside select_driver, before these checks.
void run_select_driver(char* name) {
    qv::autodetect_fn detect = nullptr;
    uint8_t allowed = 0;
    qv::select_driver(name, &detect, &allowed);
    EXPECT_EQ(detect, qv::dummy_autodetect);
    EXPECT_EQ(allowed, 1);
}

class ConfigRead : public testing::TestWithParam<ConfigCase> {};

TEST_P(ConfigRead, GivesDriverModeAndFamily) {
    const ConfigCase& c = GetParam();
    test_support::TempFolder folder;
    test_support::write_text(c.file_name, c.text);
    // pcx_mode is cleared so that a family left by an earlier test cannot pass as read; name
    // starts zeroed so the string comparison sees only what select_driver wrote.
    qv::pcx_mode = 0;
    char name[14] = {};
    testing::internal::CaptureStdout();
    run_select_driver(name);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed, "  QV.CFG found\n");
    EXPECT_EQ(qv::driver_to_use, c.driver);
    EXPECT_EQ(qv::mode_to_use, c.mode);
    EXPECT_EQ(qv::pcx_mode, c.family);
    EXPECT_STREQ(name, c.driver_name);
    // dummy_autodetect gives back the mode read from the file.
    EXPECT_EQ(qv::dummy_autodetect(), c.mode);
}

// Keywords in either case, a lower-case file name, trailing spaces and a missing last newline are
// all accepted; pcx 7 is kept while pcx 9 leaves the family at 0.
INSTANTIATE_TEST_SUITE_P(
    Files, ConfigRead,
    testing::Values(ConfigCase{"QV.CFG", "driver 7\nmode 1   \n", 7, 1, 0, "VESA256"},
                    ConfigCase{"QV.CFG", "driver 10\nmode 2   \n", 10, 2, 0, "TSNG3256"},
                    ConfigCase{"QV.CFG", "DRIVER 10\nMODE 2   \n", 10, 2, 0, "TSNG3256"},
                    ConfigCase{"qv.cfg", "driver 1\nmode 2   \n", 1, 2, 0, "ATIVW256"},
                    ConfigCase{"QV.CFG", "driver 11\nmode 1   \npcx 7\n", 11, 1, 7, "GEN480"},
                    ConfigCase{"QV.CFG", "driver 11\nmode 1   \n", 11, 1, 0, "GEN480"},
                    ConfigCase{"QV.CFG", "driver 11\nmode 1   \npcx 9\n", 11, 1, 0, "GEN480"},
                    ConfigCase{"QV.CFG", "driver 7\nmode 1", 7, 1, 0, "VESA256"}));

class ConfigRefused : public testing::TestWithParam<const char*> {};

TEST_P(ConfigRefused, EndsWithStatusOne) {
    test_support::TempFolder folder;
    test_support::write_text("QV.CFG", GetParam());
    char name[14];
    EXPECT_EXIT(run_select_driver(name), testing::ExitedWithCode(1), "");
}

// Refused: an empty file, misspelled keywords, drivers 0 and 16 outside the range, drivers that
// are not a number, and a mode line that is missing, cut short or not a number.
INSTANTIATE_TEST_SUITE_P(Files, ConfigRefused,
                         testing::Values("", "xdriver 7\nmode 1   \n", "river 7\nmode 1   \n",
                                         "driver 0\nmode 1   \n", "driver 16\nmode 1   \n",
                                         "driver x\nmode 1   \n", "driver 1x\nmode 1   \n",
                                         "driver 7\n", "driver 7\nmode", "driver 7\nnode 1   \n",
                                         "driver 7\nmode x   \n"));

TEST(ConfigRefused, PrintsTheMessage) {
    test_support::TempFolder folder;
    test_support::write_text("QV.CFG", "bad");
    char name[14];
    EXPECT_EXIT(
        {
            ::dup2(2, 1); // let the death test see standard output
            run_select_driver(name);
        },
        testing::ExitedWithCode(1), "Config file not proper");
}

// Drivers 0 and 5 have no working mode (-1 for both); 11 has mode 1 but gxtype -1; families 1 to 7
// map through types[family - 1], and family 0 gives -1.
TEST(WorkingMode, EveryAcceptedDriver) {
    struct Row {
        int driver, mode, type;
    };
    for (const Row& r :
         {Row{1, 2, 24}, Row{3, 2, 33}, Row{4, 2, 33}, Row{7, 1, 37}, Row{8, 2, 17}, Row{9, 3, 12},
          Row{10, 2, 12}, Row{11, 1, -1}, Row{0, -1, -1}, Row{5, -1, -1}}) {
        const qv::working_mode w = qv::working_mode_of(static_cast<int16_t>(r.driver));
        EXPECT_EQ(w.mode, r.mode) << "driver " << r.driver;
        EXPECT_EQ(w.gxtype, r.type) << "driver " << r.driver;
    }
    const int types[] = {24, 33, 33, 37, 17, 12, 20};
    for (int family = 1; family <= 7; family++)
        EXPECT_EQ(qv::gxtype_of_family(static_cast<int16_t>(family)), types[family - 1]);
    EXPECT_EQ(qv::gxtype_of_family(0), -1);
}

} // namespace
