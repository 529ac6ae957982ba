// The monitor's dealings with the system: the picture list's fields, --exec programs looked
// up at start, live names from the clock.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>

#include "apps/qv8-monitor/monitor.h"
#include "dsp/signal.h"
#include "tests/unit/test_support.h"

namespace fs = std::filesystem;

namespace {

// One path is one field of one line, whatever it holds.
TEST(MonitorList, EscapesWhatWouldSplitALine) {
    const std::pair<std::string, std::string> cases[] = {
        {"/out/stdin-000001.300.png", "/out/stdin-000001.300.png"},
        {"/out/a\tb.png", "/out/a\\tb.png"},
        {"/out/a\nb.png", "/out/a\\nb.png"},
        {"/out/a\\tb.png", "/out/a\\\\tb.png"},
        {"/out/a b;$(x).png", "/out/a b;$(x).png"}};
    for (const auto& [path, field] : cases)
        EXPECT_EQ(monitor::list_field(path), field);
}

TEST(MonitorExec, FindsTheProgramAtStart) {
    test_support::TempFolder folder;
    test_support::write_text("script", "#!/bin/sh\n");
    test_support::write_text("not_runnable", "");
    chmod("script", 0755);
    chmod("not_runnable", 0644);
    fs::create_directory("folder");
    const std::string here = folder.path().string();
    struct Case {
        std::string program;
        bool found;
        const char* cause;
    };
    const Case cases[] = {{"sh", true, ""},
                          {here + "/script", true, ""},
                          {"no-such-program-qv8", false, "not found on PATH"},
                          {here + "/missing", false, "No such file or directory"},
                          {here + "/not_runnable", false, "not a program"},
                          {here + "/folder", false, "not a program"}};
    for (const auto& c : cases) {
        std::string error;
        EXPECT_EQ(monitor::find_program(c.program, error), c.found) << c.program;
        EXPECT_NE(error.find(c.cause), std::string::npos) << c.program << ": " << error;
    }
}

// A live picture is named by the clock when its first line came, however many samples
// came before it: 100 s of audio handed over at once (as after an outage of the device,
// when the count of samples lags the clock) do not move the name 100 s on.
TEST(MonitorNames, LiveNamesComeFromTheClockAtTheFirstLine) {
    test_support::TempFolder folder;
    constexpr double rate = 12048;
    encoder::Gray gray{encoder::columns, encoder::lines,
                       std::vector<uint8_t>(size_t(encoder::columns * encoder::lines), 128)};
    std::vector<uint8_t> audio(size_t(100 * rate), 128);
    const auto picture = encoder::signal(gray, rate, false);
    audio.insert(audio.end(), picture.begin(), picture.end());
    audio.insert(audio.end(), size_t(rate), 128);

    monitor::Settings settings;
    settings.out = folder.path();
    settings.live = true;
    monitor::Report report(monitor::Report::Mode::quiet);
    monitor::Monitor m(rate, settings, report);
    const std::time_t before = std::time(nullptr);
    m.feed(audio.data(), audio.size());
    m.finish();
    const std::time_t after = std::time(nullptr);

    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder.path()))
        names.push_back(e.path().filename().string());
    ASSERT_EQ(names.size(), 1u);
    std::tm utc{};
    ASSERT_TRUE(strptime(names[0].c_str(), "qv8-%Y%m%d-%H%M%SZ", &utc)) << names[0];
    const std::time_t named = timegm(&utc);
    EXPECT_GE(named, before - 12) << names[0];
    EXPECT_LE(named, after) << names[0];
}

} // namespace
