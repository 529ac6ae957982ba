// The monitor's log lines: each warning once, not once per refresh that crosses the line.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "apps/qv8-monitor/report.h"

namespace {

int count_of(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

class ReportLog : public testing::Test {
  protected:
    // A tenth of a second of samples swinging between low and high, after the refresh
    // interval, so each feed is a refresh of its own.
    void feed(uint8_t low, uint8_t high) {
        std::this_thread::sleep_for(std::chrono::milliseconds(110));
        std::vector<uint8_t> samples(1205);
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = i % 2 ? high : low;
        report.level(samples.data(), samples.size());
    }
    monitor::Report report{monitor::Report::Mode::log};
};

TEST_F(ReportLog, ClippingOnceAPictureAndQuietNotAfterAPicture) {
    testing::internal::CaptureStderr();
    feed(128, 128); // silence before anything: said
    feed(128, 129);
    report.receiving(1);
    for (int i = 0; i < 4; ++i) { // a picture whose peaks clip now and then
        feed(0, 255);
        feed(60, 196);
    }
    report.saved("a.png", 120);
    feed(128, 128); // silence after a picture: expected, not said
    feed(128, 128);
    report.receiving(1);
    feed(0, 255); // the next picture clips too
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(count_of(said, "too quiet"), 1) << said;
    EXPECT_EQ(count_of(said, "clipping"), 2) << said;
}

TEST_F(ReportLog, QuietIsSaidAgainAfterSoundThatWasNoPicture) {
    testing::internal::CaptureStderr();
    feed(128, 128);
    feed(60, 196); // speech, say
    feed(128, 128);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(count_of(said, "too quiet"), 2) << said;
}

} // namespace
