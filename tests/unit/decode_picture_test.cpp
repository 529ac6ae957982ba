// The picture decoder: levels, line and frame sync, wrapping, captions, keys.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "decode_fixtures.h"
#include "platform/conio/conio.h"
#include "platform/host/headless.h"
#include "platform/vga/vga.h"
#include "src/ui/util.h"

namespace {

using namespace decode_fixtures;

// A file with one type-9 block of square-wave segments {half, cycles}, then a terminator.
// The block opens with three low samples: the decoder swallows the first sample of a
// block and completes a full cycle on its first half-cycle, so each square cycle (high
// half, then low half) is then measured as one full cycle. Three high samples close it,
// so that the last low half ends on a crossing too.
Bytes tones(uint32_t rate, const std::vector<std::pair<int, int>>& segments) {
    Bytes samples(3, 28);
    for (auto [half, cycles] : segments)
        square(samples, half, cycles);
    samples.insert(samples.end(), 3, 228);
    Bytes file = voc_header();
    add_type9(file, rate, samples);
    file.push_back(0);
    return file;
}

// The rate at which square cycles of 2 * half samples measure f Hz (whole hertz,
// truncated): half a hertz above f keeps float rounding away from the bounds.
uint32_t rate_for(int f, int half) {
    return uint32_t(std::lround((f + 0.5) * (2 * half + 0.005)));
}

// 12000 Hz: 10-sample cycles measure 1199 Hz (sync), 6-sample ones 1998 Hz (entry 57).
constexpr uint32_t rate = 12000;
constexpr int sync_half = 5, video_half = 3;
constexpr unsigned video_entry = 57;

struct LevelCase {
    int f;
    int16_t black, increment;
    unsigned entry;
};

void PrintTo(const LevelCase& c, std::ostream* os) {
    *os << c.f << " Hz, black " << c.black << ", increment " << c.increment;
}

class LevelTable : public DecodeTest, public testing::WithParamInterface<LevelCase> {};

TEST_P(LevelTable, FrequencyPaintsItsEntry) {
    const auto& p = GetParam();
    qv::black = p.black;
    qv::increment = p.increment;
    decode(tones(rate_for(p.f, 2), {{2, 200}}));
    ASSERT_EQ(qv::freq_cycle, p.f);
    EXPECT_EQ(pixel(443, 101), p.entry);
    EXPECT_EQ(pixel(443, 102), p.entry);
}

// Entry 15 + k for the smallest k >= 1 with f <= black + k * increment, at most 79; a
// frequency on a bound belongs to the level below it.
INSTANTIATE_TEST_SUITE_P(
    Levels, LevelTable,
    testing::Values(LevelCase{1400, 1500, 12, 16}, LevelCase{1512, 1500, 12, 16},
                    LevelCase{1513, 1500, 12, 17}, LevelCase{1900, 1500, 12, 49},
                    LevelCase{2256, 1500, 12, 78}, LevelCase{2257, 1500, 12, 79},
                    LevelCase{2280, 1500, 12, 79}, LevelCase{1602, 1600, 2, 16},
                    LevelCase{1603, 1600, 2, 17}, LevelCase{1727, 1600, 2, 79},
                    LevelCase{1404, 1200, 17, 27}, LevelCase{1405, 1200, 17, 28}));

struct SyncCase {
    int cycles;      // sync cycles between two stretches of picture
    int line_row;    // yy1 after the decode
    int horiz_pulse; // and the sync count
};

void PrintTo(const SyncCase& c, std::ostream* os) {
    *os << c.cycles << " sync cycles";
}

class SyncTable : public DecodeTest, public testing::WithParamInterface<SyncCase> {};

TEST_P(SyncTable, SixCyclesMakeALineSync) {
    const auto& p = GetParam();
    decode(tones(rate, {{video_half, 40}, {sync_half, p.cycles}, {video_half, 100}}));
    EXPECT_EQ(qv::yy1, p.line_row);
    EXPECT_EQ(qv::horiz_pulse, p.horiz_pulse);
    // the picture after a line sync starts at the left edge of the next line
    if (p.line_row == 103) {
        EXPECT_EQ(pixel(343, 103), video_entry);
        EXPECT_EQ(pixel(400, 104), video_entry);
    }
}

// Four cycles are cleared by the next picture pixel; after exactly five the count stays
// and level painting stays off; from six on the rise ends the line.
INSTANTIATE_TEST_SUITE_P(Cycles, SyncTable,
                         testing::Values(SyncCase{4, 101, 0}, SyncCase{5, 101, 5},
                                         SyncCase{6, 103, 0}, SyncCase{7, 103, 0},
                                         SyncCase{8, 103, 0}, SyncCase{20, 103, 0}));

TEST_F(DecodeTest, FiveSyncCyclesStopLevelPainting) {
    decode(tones(rate, {{video_half, 40}, {sync_half, 5}, {video_half, 100}}));
    EXPECT_EQ(pixel(560, 101), 0u); // the line would have reached here without the five
    reset_decoder_state();          // the count of five would carry into this decode
    decode(tones(rate, {{video_half, 40}, {sync_half, 4}, {video_half, 100}}));
    EXPECT_EQ(pixel(560, 101), video_entry);
}

// Sync cycles count towards the frame sync until a picture pixel clears them.
TEST_F(DecodeTest, ThirtySyncCyclesHoldPaintingUntilAnOverWhiteRun) {
    decode(tones(rate, {{video_half, 40}, {sync_half, 29}, {video_half, 100}}));
    EXPECT_EQ(pixel(450, 103), video_entry);

    vga::set_mode(640, 480);
    reset_decoder_state();
    decode(tones(rate, {{video_half, 40}, {sync_half, 30}, {video_half, 100}}));
    EXPECT_GE(qv::vert_pulse, 30);
    EXPECT_EQ(pixel(450, 103), 0u) << "level runs stay off: 1998 Hz is on no level bound";

    // 1992 Hz lies on the bound 1500 + 41 * 12: its over-white run paints 79 at the line
    // start and clears the counters, and the level (entry 56) follows.
    vga::set_mode(640, 480);
    reset_decoder_state();
    decode(
        tones(rate_for(1992, video_half), {{video_half, 40}, {sync_half, 30}, {video_half, 100}}));
    EXPECT_EQ(pixel(343, 103), 79u);
    EXPECT_EQ(pixel(450, 103), 56u);
    EXPECT_EQ(qv::vert_pulse, 0);
}

// Short lines: 8 sync cycles and 10 picture cycles each.
std::vector<std::pair<int, int>> short_lines(int count) {
    std::vector<std::pair<int, int>> segments;
    for (int i = 0; i < count; ++i) {
        segments.push_back({sync_half, 8});
        segments.push_back({video_half, 10});
    }
    return segments;
}

TEST_F(DecodeTest, LinePositionsWrapAfter355) {
    decode(tones(rate, short_lines(127)));
    EXPECT_EQ(qv::yy1, 355);
    EXPECT_EQ(pixel(345, 355), video_entry);
    EXPECT_EQ(pixel(345, 356), video_entry);
    EXPECT_EQ(pixel(345, 357), 0u);
    vga::set_mode(640, 480);
    reset_decoder_state();
    decode(tones(rate, short_lines(128))); // the 128th line sync wraps to the top
    EXPECT_EQ(qv::yy1, 101);
    EXPECT_EQ(pixel(345, 101), video_entry);
}

// A line without sync stops at its end: positions_on_line samples after the line start.
TEST_F(DecodeTest, LineWithoutSyncStopsAtItsEnd) {
    decode(tones(rate, {{video_half, 1000}}));
    EXPECT_EQ(qv::positions_on_line, 799); // 3.125 samples a pixel at 12000 Hz
    EXPECT_EQ(pixel(595, 101), video_entry);
    EXPECT_EQ(pixel(599, 101), 0u);
    EXPECT_EQ(pixel(343, 103), 0u);
    EXPECT_EQ(qv::yy1, 101);
}

TEST_F(DecodeTest, SyncBelow1200NeverSyncs) {
    qv::sync = 1000;
    decode(tones(rate, short_lines(10)));
    EXPECT_EQ(qv::yy1, 101);
}

// The caption line and the status lines as the decoder left them, next to the same texts
// drawn where they belong on a fresh screen.
void expect_captions(const char* name, const char* rate_digits, int digits_x) {
    const auto caption = area(340, 80, 630, 97), status = area(385, 400, 638, 478);
    vga::set_mode(640, 480);
    bgi::settextjustify(bgi::LEFT_TEXT, bgi::BOTTOM_TEXT);
    bgi::setcolor(qv::YELLOW);
    bgi::outtextxy(342, 95, name);
    bgi::outtextxy(digits_x, 95, rate_digits);
    bgi::outtextxy(490, 95, "SAMPLE FREQ (HZ)");
    bgi::outtextxy(385, 442, "Space bar resets vertical");
    bgi::outtextxy(385, 456, "sync to top of frame");
    EXPECT_EQ(caption, area(340, 80, 630, 97)) << "caption line";
    EXPECT_EQ(status, area(385, 400, 638, 478)) << "status area";
}

// A block longer than the rest of the first fill, so that a second block is read.
Bytes video_block_file(int blocks_rate_9) {
    Bytes samples;
    square(samples, video_half, 100);
    Bytes file = voc_header();
    add_type1(file, 173, samples);
    if (blocks_rate_9) add_type9(file, uint32_t(blocks_rate_9), samples);
    file.push_back(0);
    return file;
}

// 12048 Hz is written right-aligned in six characters from x = 435: the digits start at 443.
TEST_F(DecodeTest, CaptionsShowNameAndRateRightAligned) {
    decode(video_block_file(0));
    EXPECT_STREQ(qv::buf, " 12048");
    EXPECT_NEAR(qv::samples_per_pixel, 3.1375, 1e-4);
    EXPECT_EQ(qv::positions_on_line, 803);
    expect_captions("TEMP.VOC", "12048", 443);
}

TEST_F(DecodeTest, EachBlockWritesItsCaptions) {
    decode(video_block_file(100000));
    EXPECT_STREQ(qv::buf, "100000");
    expect_captions("TEMP.VOC", "100000", 435);
}

TEST_F(DecodeTest, DecodeLoadsTheGrayScaleAndLevelBar) {
    decode(video_block_file(0));
    for (int k = 0; k < 64; ++k)
        EXPECT_EQ(vga::screen().dac[size_t(16 + k)][0], k);
    EXPECT_EQ(pixel(201, 101), 16u);
    EXPECT_EQ(pixel(250, 357), 79u);
}

TEST_F(DecodeTest, MissingFileIsReportedAndTheDecodeReturns) {
    bgi::setcolor(qv::YELLOW);
    std::snprintf(qv::FILE_NAME, sizeof qv::FILE_NAME, "NOFILE.VOC");
    EXPECT_EQ(qv::pix64(), 0);
    const auto drawn = area(343, 100, 599, 112);
    vga::set_mode(640, 480);
    bgi::settextjustify(bgi::LEFT_TEXT, bgi::BOTTOM_TEXT);
    bgi::setcolor(qv::YELLOW);
    bgi::outtextxy(343, 111, "Can't find file");
    EXPECT_EQ(drawn, area(343, 100, 599, 112));
}

// The sync count carries into the next decode: a file that begins with picture right
// after one that ended inside a sync finishes that line sync first.
TEST_F(DecodeTest, SyncCountCarriesIntoTheNextDecode) {
    decode(tones(rate, {{video_half, 40}, {sync_half, 7}}));
    EXPECT_EQ(qv::horiz_pulse, 7);
    decode(tones(rate, {{video_half, 100}}));
    EXPECT_EQ(qv::yy1, 103);
}

// Keys are polled once per half-cycle; the in-memory host hands a queued key over within
// the first few hundred polls. 100 short lines end at row 301 when nothing is pressed.
TEST_F(DecodeTest, EscEndsTheDecodeAndKeepsThePicture) {
    host::headless::push_keys("ESC");
    decode(tones(rate, short_lines(100)));
    EXPECT_EQ(qv::PIX_DONE, 1);
    EXPECT_LT(qv::yy1, 201);
    EXPECT_EQ(pixel(345, 103), video_entry);
    EXPECT_EQ(pixel(345, 301), 0u);
}

// The scripts stay open (a WAIT) through the decode: a used-up script answers Esc.
TEST_F(DecodeTest, SpaceRestartsAtTheTopLeft) {
    host::headless::push_keys("SPACE WAIT:600000");
    decode(tones(rate, short_lines(100)));
    EXPECT_LT(qv::yy1, 301);
    EXPECT_EQ((qv::yy1 - 101) % 2, 0);
    EXPECT_EQ(pixel(345, qv::yy1 + 2), 0u) << "the lines below were never reached";
}

TEST_F(DecodeTest, OtherKeysAreDropped) {
    host::headless::push_keys("A F2 7 WAIT:600000");
    decode(tones(rate, short_lines(100)));
    EXPECT_EQ(qv::yy1, 301);
}

} // namespace
