// Pictures through the encoder's signal and the decoder, and the same signal after sox.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "audio/voc_writer.h"
#include "decode_fixtures.h"
#include "dsp/signal.h"
#include "platform/vga/vga.h"

namespace {

using namespace decode_fixtures;

// Where a picture line and column land: the first line sync moves to row 103. The line
// start is the end of the first picture cycle after the sync, 1.7 to 2.6 columns late
// depending on its level, so the picture shows about two columns left of its place.
int row_of_line(int line) {
    return 103 + 2 * line;
}
int column_of(double picture_column) {
    return int(std::lround(343 + picture_column - 2));
}

// The entry a gray value's frequency paints with the default parameters.
unsigned entry_of(uint8_t v) {
    const int f = int(encoder::level_hz(v));
    const int k = std::max(1, (f - 1500 + 11) / 12);
    return unsigned(std::min(15 + k, 79));
}

encoder::Gray picture(uint8_t (*gray)(int x, int y)) {
    encoder::Gray p{encoder::columns, encoder::lines, {}};
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            p.pixels.push_back(gray(x, y));
    return p;
}

constexpr int bar_count = 8;
constexpr double bar_width = double(encoder::columns) / bar_count;
uint8_t bar_level(int bar) {
    return uint8_t(bar * 255 / (bar_count - 1));
}
encoder::Gray gray_bars() {
    return picture([](int x, int) { return bar_level(int(x / bar_width)); });
}

constexpr int square_columns = 16, square_lines = 10;
encoder::Gray checkerboard() {
    return picture([](int x, int y) {
        return uint8_t((x / square_columns + y / square_lines) % 2 ? 255 : 0);
    });
}

class RoundTrip : public DecodeTest {
  protected:
    void decode_picture(const encoder::Gray& p, unsigned rate = 12048) {
        decode(audio_input::voc_file(encoder::signal(p, rate, false), rate));
    }
    std::vector<unsigned> window() {
        std::vector<unsigned> w;
        for (int y = 101; y <= 357; ++y)
            for (int x = 343; x <= 599; ++x)
                w.push_back(pixel(x, y));
        return w;
    }
};

// Tolerance: one level. A cycle's frequency is measured to a few hertz from 8-bit
// samples (levels are 12 Hz apart), so single pixels may land a level off; the median
// over a bar's inside may not.
void expect_gray_bars() {
    unsigned previous = 0;
    for (int bar = 0; bar < bar_count; ++bar) {
        std::vector<unsigned> inside;
        for (int line = 2; line < encoder::lines - 2; ++line)
            for (int c = column_of(bar * bar_width + 4); c <= column_of((bar + 1) * bar_width - 4);
                 ++c) {
                inside.push_back(bgi::getpixel(c, row_of_line(line)));
                inside.push_back(bgi::getpixel(c, row_of_line(line) + 1));
            }
        std::nth_element(inside.begin(), inside.begin() + long(inside.size() / 2), inside.end());
        const unsigned median = inside[inside.size() / 2];
        EXPECT_NEAR(median, entry_of(bar_level(bar)), 1) << "bar " << bar;
        EXPECT_GT(median, previous) << "bar " << bar;
        previous = median;
    }
}

TEST_F(RoundTrip, GrayBarsComeBackInIncreasingLevels) {
    decode_picture(gray_bars());
    expect_gray_bars();
}

// Tolerance: three columns for vertical edges: the line start varies with the level the
// line begins with (above), and each full cycle paints up to the column of its own end,
// up to 2.6 columns at once. Horizontal edges are exact: lines are whole rows.
TEST_F(RoundTrip, CheckerboardEdgesWhereTheyBelong) {
    decode_picture(checkerboard());
    const unsigned threshold = (16 + 79) / 2;
    for (int line = 1; line < encoder::lines - 1; ++line) {
        const int row = row_of_line(line);
        for (int edge = square_columns; edge < encoder::columns - 4; edge += square_columns) {
            const int expected = column_of(edge);
            const bool left_bright = pixel(expected - 6, row) > threshold;
            int found = expected - 6;
            while (found < expected + 6 && (pixel(found, row) > threshold) == left_bright)
                ++found;
            EXPECT_NEAR(found, expected, 3)
                << "line " << line << ", edge at picture column " << edge;
        }
    }
    for (int line = square_lines; line < encoder::lines; line += square_lines) {
        const int middle = column_of(square_columns / 2);
        EXPECT_NE(pixel(middle, row_of_line(line) - 1) > threshold,
                  pixel(middle, row_of_line(line)) > threshold)
            << "line " << line;
        EXPECT_EQ(pixel(middle, row_of_line(line)), pixel(middle, row_of_line(line) + 1));
    }
}

// sox writes 12000 Hz samples as a type-1 block with time constant 173, which states
// 12048 Hz: the decoder then sees every frequency 0.4 % high (under a level) and every
// line 0.4 % short (under a column). So the bars pass the same checks, and pixels differ
// by more than two levels only where a bar edge falls a column apart (7 edges in 240
// rows: about 5 % of the window).
TEST_F(RoundTrip, FileWrittenBySoxDecodesTheSame) {
    if (std::system("command -v sox >/dev/null 2>&1") != 0) GTEST_SKIP() << "sox is not installed";
    const auto bars = gray_bars();
    write_file(folder / "OURS.VOC",
               audio_input::voc_file(encoder::signal(bars, 12000, false), 12000));
    const std::string in = "cd '" + folder.path().string() + "' && ";
    ASSERT_EQ(std::system((in + "sox OURS.VOC ours.wav && "
                                "sox ours.wav -r 12000 -c 1 -b 8 -e unsigned-integer SOX.VOC")
                              .c_str()),
              0);
    const Bytes theirs = test_support::read_file(folder / "SOX.VOC");
    ASSERT_GT(theirs.size(), 32u);
    EXPECT_EQ(theirs[26], 1) << "a type-1 block";

    decode_picture(bars, 12000);
    const auto ours = window();
    vga::set_mode(640, 480);
    reset_decoder_state();
    decode(theirs);
    expect_gray_bars();
    const auto from_sox = window();
    size_t far = 0;
    for (size_t i = 0; i < ours.size(); ++i)
        if (std::abs(int(ours[i]) - int(from_sox[i])) > 2) ++far;
    EXPECT_LT(double(far) / double(ours.size()), 0.07)
        << far << " pixels differ by more than two levels";
}

} // namespace
