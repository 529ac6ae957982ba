#include "src/decode/pix_bw64.h"

#include <cstdio>

#include "platform/conio/conio.h"
#include "platform/dos/dos.h"
#include "platform/graphics/graphics.h"
#include "src/decode/im_test.h"
#include "src/decode/pix_stuf.h"
#include "src/qv.h"
#include "src/ui/util.h"

namespace qv {

int xx1;
int yy1;
int end_o_picture = 355;
int horiz_pulse;
int vert_pulse;
int skipping;
int pixel_on_off = 1;
float time_total;
uint16_t freq_cycle;
int color;
int step;
float samples_per_pixel;
int positions_on_line;

namespace {

// Picture geometry: 128 line positions of two rows, up to 257 columns.
constexpr int left_column = 343;
constexpr int top_row = 101;
constexpr int last_run_column = 599;

constexpr double pixel_time = 0.000260416; // 256 pixels make one line
constexpr double longest_cycle = 0.000833; // 1200.48 Hz
constexpr float longest_cycle_taken = 0.000833f;
constexpr double sync_pixel_time = 0.0008333;       // the period of 1200.05 Hz
constexpr double over_white_pixel_time = 0.0004347; // the period of 2300.4 Hz
constexpr uint16_t sync_tone = 1200;                // a cycle counted into a line sync
constexpr uint16_t no_level_search = 2312;

constexpr int darkest = 16;
constexpr int brightest = 79;

// Samples per pixel of the sync and over-white runs in the current block.
double sync_run_pixel;
double over_white_run_pixel;

} // namespace

// Paints from xx1 rightwards up to the column that position_count reaches at
// per_pixel samples a pixel, two rows a line. Pixels of runs that mark picture
// content (clears_pulses) end any sync count in progress.
static void run(int entry, double per_pixel, bool clears_pulses) {
    if (position_count > positions_on_line) return; // the line is full until the next sync
    const double bound = left_column + position_count / per_pixel;
    while (xx1 <= bound) {
        bgi::putpixel(xx1, yy1, entry);
        bgi::putpixel(xx1, yy1 + 1, entry);
        if (clears_pulses) {
            horiz_pulse = 0;
            vert_pulse = 0;
        }
        ++xx1;
    }
}

static void advance_line() {
    horiz_pulse = 0;
    position_count = 0;
    xx1 = left_column;
    yy1 = yy1 >= end_o_picture ? top_row : yy1 + 2;
}

static void count_sync_cycle() {
    ++horiz_pulse;
    ++vert_pulse;
    if (horiz_pulse > 5) skipping = 1;
    if (xx1 <= last_run_column && skipping == 0) {
        color = darkest;
        run(color, sync_run_pixel, false);
    }
    if (skipping == 1) { // the line start moves to this cycle
        xx1 = left_column;
        position_count = 0;
        skipping = 0;
    }
}

static void paint_level(unsigned sync_hz) {
    color = darkest;
    step = black + increment;
    while (freq_cycle < no_level_search) {
        if (freq_cycle <= unsigned(step)) {
            if (horiz_pulse < 5 && vert_pulse < 30) {
                if (color > brightest) color = brightest;
                run(color, samples_per_pixel, freq_cycle >= sync_hz);
            }
            break;
        }
        step += increment;
        ++color;
    }
    if (freq_cycle >= unsigned(step)) { // exactly on a level bound
        color = brightest;
        run(color, over_white_run_pixel, true);
    }
}

// Runs on every second half-cycle: the cycle's frequency, the line sync, the painting.
static void full_cycle() {
    time_total = timep + timen;
    if (time_total >= longest_cycle) time_total = longest_cycle_taken;
    freq_cycle = uint16_t(1 / time_total);
    const unsigned sync_hz = uint16_t(sync);
    if (freq_cycle > sync_hz && horiz_pulse > 5) {
        if (horiz_pulse < 8)
            freq_cycle = sync_tone; // a short rise still belongs to the sync
        else
            advance_line();
    }
    if (freq_cycle <= sync_hz) count_sync_cycle();
    if (xx1 <= last_run_column) paint_level(sync_hz);
}

static unsigned char next_byte() {
    get_point();
    return uint8_t(number);
}

void read_file_header() {
    for (int i = 0; i < 20; ++i)
        file_type[i] = char(next_byte());
    for (auto* field : {offset, file_version, file_id_code}) {
        field[0] = next_byte();
        field[1] = next_byte();
    }
    a = 0;
}

bool read_block_header() {
    buff_size = 512;
    block_type[0] = next_byte();
    if (PIX_DONE == 1) return false;
    if (block_type[0] != 1 && block_type[0] != 9) {
        PIX_DONE = 1;
        return false;
    }
    for (auto& byte : block_length)
        byte = next_byte();
    uint32_t fields = 2;
    if (block_type[0] == 1) {
        sample_rate[0] = next_byte();
        pack_method[0] = next_byte();
    } else {
        for (int i = 0; i < 4; ++i)
            sample_rate[i] = next_byte();
        pack_method[0] = next_byte();
        for (int i = 0; i < 7; ++i)
            next_byte(); // channels, format, reserved: never consulted
        fields = 12;
    }
    a = 0;
    position_count = 0;
    const uint32_t bytes = block_length[0] + 256u * block_length[1] + 65536u * block_length[2];
    if (block_type[0] == 1)
        sr = float(1000000u / (256u - sample_rate[0]));
    else
        sr = float(sample_rate[0] + 256u * sample_rate[1] + 65536u * sample_rate[2]);
    // A block too short for its own fields, or one without a rate, cannot be decoded.
    if (PIX_DONE == 1 || bytes < fields || sr == 0) {
        PIX_DONE = 1;
        return false;
    }
    length = bytes - fields;
    return true;
}

static void block_set_up() {
    sample_time = 1 / sr;
    samples_per_pixel = pixel_time / sample_time;
    positions_on_line = int(samples_per_pixel * 256.0);
    sync_run_pixel = sync_pixel_time / sample_time;
    over_white_run_pixel = over_white_pixel_time / sample_time;

    std::snprintf(buf, sizeof buf, "%s", FILE_NAME);
    caption(buf);
    std::snprintf(buf, sizeof buf, "%6.f", double(sr));
    bgi::outtextxy(435, 95, buf);
    bgi::outtextxy(490, 95, "SAMPLE FREQ (HZ)");
    bgi::outtextxy(385, 442, "Space bar resets vertical");
    bgi::outtextxy(385, 456, "sync to top of frame");
    get_point();
}

static void take_key() {
    int key = GetCh();
    if (key == KEY_ESC) {
        a = length;
        PIX_DONE = 1;
    } else if (key == KEY_SPACE) {
        xx1 = left_column;
        yy1 = top_row;
    }
}

static void sample_loop() {
    while (a < length && PIX_DONE == 0) {
        if (conio::kbhit()) take_key();
        get_point();
        if (PIX_DONE == 1) break;
        if (number > 127)
            positive();
        else
            negative();
        if (pixel_on_off == 1) full_cycle();
        pixel_on_off = pixel_on_off == 0 ? 1 : 0;
    }
}

int pix64() {
    count_buff = 2000;
    xx1 = left_column;
    yy1 = top_row;
    vert_pulse = 0;
    end_o_picture = 355;
    buff_size = 512;
    length = 0;

    fp1 = dos::open(FILE_NAME, dos::O_RDONLY | dos::O_BINARY);
    if (fp1 < 0) {
        bgi::outtextxy(343, 111, "Can't find file");
        return 0;
    }
    toggle_gray_scale();
    gray_vert();

    PIX_DONE = 0;
    read_file_header();
    while (PIX_DONE == 0) {
        if (read_block_header()) {
            block_set_up();
            sample_loop();
        }
        count_buff = 512; // the next block header starts a fresh fill
        a = 0;
    }
    dos::close(fp1);
    return 0;
}

} // namespace qv
