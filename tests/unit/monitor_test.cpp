// The monitor on recordings made of the encoder's signal: which pictures it saves, under
// which names, turned how, and the line it lists for each.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>

#include "apps/qv8-monitor/monitor.h"
#include "dsp/signal.h"
#include "platform/version.h"
#include "receiver/receiver.h"
#include "test_support.h"
#include "tests/tools/paletted_png.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

constexpr unsigned rate = 12048;

// A picture whose first line is white and the rest a dark ramp down the lines.
encoder::Gray first_line_white() {
    encoder::Gray p{encoder::columns, encoder::lines, {}};
    for (int y = 0; y < p.height; ++y)
        p.pixels.insert(p.pixels.end(), size_t(p.width), uint8_t(y == 0 ? 255 : y / 2));
    return p;
}

void add_silence(Bytes& samples, double seconds) {
    samples.insert(samples.end(), size_t(seconds * rate), 128);
}

// Silence, a picture at 1.5 s, silence, a picture at 11.5 s, silence.
Bytes two_pictures() {
    const Bytes picture = encoder::signal(first_line_white(), rate, false);
    Bytes samples;
    add_silence(samples, 1.5);
    samples.insert(samples.end(), picture.begin(), picture.end());
    add_silence(samples, 11.5 - double(samples.size()) / rate);
    samples.insert(samples.end(), picture.begin(), picture.end());
    add_silence(samples, 1.0);
    return samples;
}

struct Listed {
    double start;
    int lines;
    fs::path path;
    std::vector<std::string> measures; // decoder, SNR, offset, clock error, header
};

// Feeds the samples in pieces, as a pipe hands them out, and reads back the list.
std::vector<Listed> run(const Bytes& samples, const monitor::Settings& settings,
                        monitor::Report::Mode mode = monitor::Report::Mode::quiet) {
    char* text = nullptr;
    size_t size = 0;
    std::FILE* list = open_memstream(&text, &size);
    {
        monitor::Report report(mode);
        monitor::Monitor m(rate, settings, report, list);
        for (size_t at = 0; at < samples.size(); at += 4096)
            m.feed(samples.data() + at, std::min<size_t>(4096, samples.size() - at));
        m.finish();
    }
    std::fclose(list);
    std::istringstream lines(std::string(text, size));
    std::free(text);
    std::vector<Listed> listed;
    for (std::string line; std::getline(lines, line);) {
        Listed l;
        std::string path;
        std::istringstream fields(line);
        fields >> l.start >> l.lines;
        fields.ignore(1);
        std::getline(fields, path, '\t');
        l.path = path;
        for (std::string field; std::getline(fields, field, '\t');)
            l.measures.push_back(field);
        listed.push_back(l);
    }
    return listed;
}

monitor::Settings file_settings(const fs::path& out, receiver::Demod demod,
                                receiver::Format format = receiver::Format::png) {
    monitor::Settings settings;
    settings.out = out;
    settings.demod = demod;
    settings.format = format;
    settings.stem = "band";
    return settings;
}

std::string name_at(double start, const char* extension) {
    char name[64];
    std::snprintf(name, sizeof name, "band-%010.3f%s", start, extension);
    return name;
}

double mean_of_row(const std::vector<uint8_t>& window, int y) {
    double sum = 0;
    for (int x = 8; x < 248; ++x) // the first columns hold the line start
        sum += window[size_t(y) * 257 + size_t(x)];
    return sum / 240;
}

class MonitorDemod : public testing::TestWithParam<receiver::Demod> {};

// Each picture is saved once, named after its start, with its first line on top and the
// position that held the sound before it unpainted; the list says start, lines and path.
TEST_P(MonitorDemod, SavesEachPictureWithItsFirstLineOnTop) {
    const test_support::DosRoot folder;
    const auto listed = run(two_pictures(), file_settings(folder.path(), GetParam()));
    ASSERT_EQ(listed.size(), 2u);
    const double sent[] = {1.5, 11.5};
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_NEAR(listed[i].start, sent[i], 0.02);
        EXPECT_EQ(listed[i].lines, encoder::lines);
        EXPECT_EQ(listed[i].path, folder.path() / name_at(listed[i].start, ".png"));
        PalettedPng png;
        std::string error;
        ASSERT_TRUE(read_paletted_png(listed[i].path, png, error)) << error;
        ASSERT_EQ(png.indices.size(), 257u * 257u);
        EXPECT_GT(mean_of_row(png.indices, 0), 70) << "the white first line on top";
        EXPECT_LT(mean_of_row(png.indices, 4), 30);
        for (int y = 242; y < 256; ++y)
            EXPECT_EQ(mean_of_row(png.indices, y), 0) << "row " << y;
    }
}

// The saved PNG says where in the input it started, by what it was decoded, its lines, and
// what the list says was measured on it, with units.
TEST_P(MonitorDemod, WritesWhatItMeasuredIntoThePicture) {
    const test_support::DosRoot folder;
    const auto listed = run(two_pictures(), file_settings(folder.path(), GetParam()));
    ASSERT_FALSE(listed.empty());
    const Listed& l = listed[0];
    ASSERT_EQ(l.measures.size(), 5u);
    PalettedPng png;
    std::string error;
    ASSERT_TRUE(read_paletted_png(l.path, png, error)) << error;
    char start[32];
    std::snprintf(start, sizeof start, "%.3f s", l.start);
    const std::vector<std::pair<std::string, std::string>> expected{
        {"Start", start},
        {"Software", std::string("qv8-monitor ") + platform::version()},
        {"Decoder", GetParam() == receiver::Demod::robust ? "robust" : "classic"},
        {"Lines", std::to_string(l.lines)},
        {"SNR", l.measures[1] + " dB"},
        {"Frequency Offset", l.measures[2] + " Hz"},
        {"Clock Error", l.measures[3] + " ppm"},
        {"Calibration Header", "no"}};
    EXPECT_EQ(png.text, expected);
    EXPECT_EQ(l.measures[0], expected[2].second);
    EXPECT_TRUE(std::regex_match(l.measures[1], std::regex(R"(\d+\.\d)"))) << l.measures[1];
}

INSTANTIATE_TEST_SUITE_P(Monitor, MonitorDemod,
                         testing::Values(receiver::Demod::classic, receiver::Demod::robust));

// A name that is taken is never overwritten: the picture takes STEM-2.EXT. PCX as the
// program saves it.
TEST(Monitor, KeepsExistingFilesAndSavesPcx) {
    const test_support::DosRoot folder;
    const auto settings =
        file_settings(folder.path(), receiver::Demod::classic, receiver::Format::pcx);
    const auto first = run(two_pictures(), settings);
    const auto second = run(two_pictures(), settings);
    ASSERT_EQ(first.size(), 2u);
    ASSERT_EQ(second.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        const std::string stem = name_at(first[i].start, "");
        EXPECT_EQ(first[i].path, folder.path() / (stem + ".pcx"));
        EXPECT_EQ(second[i].path, folder.path() / (stem + "-2.pcx"));
        const auto bytes = test_support::read_file(second[i].path);
        ASSERT_GT(bytes.size(), 128u);
        EXPECT_EQ(bytes[0], 0x0A);
        EXPECT_EQ(bytes, test_support::read_file(first[i].path));
    }
}

TEST(Monitor, NamesLivePicturesByTheClock) {
    const test_support::DosRoot folder;
    auto settings = file_settings(folder.path(), receiver::Demod::classic);
    settings.live = true;
    const auto listed = run(two_pictures(), settings);
    ASSERT_EQ(listed.size(), 2u);
    for (const auto& l : listed) {
        EXPECT_TRUE(std::regex_match(l.path.filename().string(),
                                     std::regex(R"(qv8-\d{8}-\d{6}Z(-2)?\.png)")))
            << l.path;
        // The same time in the picture's text, in RFC 3339 form.
        PalettedPng png;
        std::string error;
        ASSERT_TRUE(read_paletted_png(l.path, png, error)) << error;
        ASSERT_FALSE(png.text.empty());
        EXPECT_EQ(png.text[0].first, "Creation Time");
        const std::string name = l.path.stem().string();
        const std::string time = name.substr(4, 4) + "-" + name.substr(8, 2) + "-" +
                                 name.substr(10, 2) + "T" + name.substr(13, 2) + ":" +
                                 name.substr(15, 2) + ":" + name.substr(17, 2) + "Z";
        EXPECT_EQ(png.text[0].second, time);
    }
}

TEST(Monitor, SilenceGivesNothing) {
    const test_support::DosRoot folder;
    Bytes silence;
    add_silence(silence, 20);
    EXPECT_TRUE(run(silence, file_settings(folder.path(), receiver::Demod::classic)).empty());
    EXPECT_TRUE(fs::is_empty(folder.path()));
}

// A picture that cannot be saved is reported and not listed; listening goes on.
TEST(Monitor, ReportsAPictureThatCannotBeSaved) {
    const test_support::DosRoot folder;
    const auto settings = file_settings(folder.path() / "missing", receiver::Demod::classic);
    testing::internal::CaptureStderr();
    const auto listed = run(two_pictures(), settings, monitor::Report::Mode::log);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(listed.empty());
    EXPECT_NE(said.find(name_at(1.5, ".png").substr(0, 9)), std::string::npos) << said;
    EXPECT_NE(said.find("not saved"), std::string::npos) << said;
}

} // namespace
