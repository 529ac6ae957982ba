/* plain_decode: the receiver's picture decoder as one plain C file, the yardstick for
 * qv8-decode's whole-process time. Same reader (512-byte fills that end at the block's last
 * sample), same half-cycle timing, same float and double arithmetic, pixels written straight
 * into screen memory, and the same PNG as qv8-decode writes, so the two outputs compare
 * byte for byte. The settings are read at run time, as qv8-decode's are: as constants the
 * compiler would fold the level search into a division, which the receiver cannot do.
 *
 * usage: qv8_plain_decode [--sync HZ] [--black HZ] [--contrast HZ] IN.voc OUT.png */
#define _POSIX_C_SOURCE 200809L
#include <fcntl.h>
#include <png.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

/* Screen memory holds one byte per pixel, each a palette index; pixels the decoder never paints
   stay 0 because the array is static, and write_png exports only the 257 x 257 window starting at
   left_column, top_row. */
enum { screen_width = 640, screen_height = 480 };
static uint8_t screen[screen_height][screen_width];
static uint8_t dac[256][3];

/* A full cycle at or below sync_setting Hz counts as sync, black is the frequency just below the
   first gray step, and increment is the width of each gray step in Hz; main accepts 1000..1500,
   1200..1600 and 2..17 for them. */
static int16_t sync_setting = 1350, black = 1500, increment = 12;

/* Reader state. */
static int fd;
/* data holds one fill; buff_read is how much of it the last read delivered, count_buff the next
   index into it, a the samples taken in the current block and length that block's sample count. */
static unsigned char data[512];
static uint16_t buff_size = 512;
static uint16_t buff_read;
static int count_buff;
static uint16_t number;
static uint32_t a;
static uint32_t length;
static int position_count;
static float sr;
static int pix_done;

/* Half-cycle timing, seconds. */
static float sample_time;
static float n9, n6, n3, n4a, n5, n8, cycle_time;
static float timep, timen;
static const float half_cycle_floor = 0.000217f;

/* Decoder state. */
static int xx1, yy1;
static int end_o_picture = 355;
static int horiz_pulse, vert_pulse, skipping;
static int pixel_on_off = 1;
static float time_total;
static uint16_t freq_cycle;
static int color, step;
static float samples_per_pixel;
static int positions_on_line;
static double sync_run_pixel, over_white_run_pixel;

enum { left_column = 343, top_row = 101, last_run_column = 599, darkest = 16, brightest = 79 };
static const double pixel_time = 0.000260416;
static const double longest_cycle = 0.000833;
static const float longest_cycle_taken = 0.000833f;
static const double sync_pixel_time = 0.0008333;
static const double over_white_pixel_time = 0.0004347;
static const uint16_t sync_tone = 1200;
static const uint16_t no_level_search = 2312;

/* Loops because read may return fewer bytes than asked; the result is short only at end of file or
   on a read error. */
static int read_all(unsigned char* into, unsigned size) {
    unsigned got = 0;
    while (got < size) {
        ssize_t n = read(fd, into + got, size - got);
        if (n <= 0) break;
        got += (unsigned)n;
    }
    return (int)got;
}

static void fill_buffer(void) {
    /* Shrinks the fill so that it ends exactly at the block's last sample: with length 1000 and a
       = 512, buff_size becomes 488. While length is 0 (no block header read yet) the full 512 are
       read. */
    if (length != 0 && a < length && a + buff_size > length) buff_size = (uint16_t)(length - a);
    buff_read = (uint16_t)read_all(data, buff_size);
    count_buff = 0;
}

static void get_point(void) {
    /* A used-up fill that was shorter than buff_size means the file has ended, so decoding stops
       rather than reading again. */
    if ((unsigned)count_buff >= buff_read) {
        if ((unsigned)count_buff < buff_size) {
            pix_done = 1;
            return;
        }
        fill_buffer();
        if (buff_read == 0) {
            pix_done = 1;
            return;
        }
    }
    ++position_count;
    ++a;
    number = data[count_buff++];
}

/* Consumes samples while they stay on one side of the midpoint, adding one sample_time per sample
   to n6. It then places the crossing by linear interpolation between n9 (last sample before the
   crossing) and number (first after it). With n9 = 140 and number = 100: n3 = 40, and n5 = 13
   levels remain to 127, so n8 = 13/40 of a sample period. */
static float half_cycle(int above) {
    while ((above ? number > 127 : number < 128) && a < length) {
        n9 = number;
        n6 = n6 + sample_time;
        get_point();
        if (pix_done == 1) break;
    }
    n3 = above ? n9 - number : number - n9;
    /* Keeps the division below finite when the last step does not cross, which can happen when the
       block ends inside the loop. */
    if (!(n3 > 0)) n3 = 1.0f;
    n4a = sample_time / n3;
    n5 = above ? n9 - 127.0 : 127.0 - n9;
    n8 = n4a * n5;
    cycle_time = n6 + n8;
    /* Half-cycles shorter than 217 microseconds are taken as exactly that long, which caps the
       measured frequency. */
    float measured = cycle_time < 0.000217 ? half_cycle_floor : cycle_time;
    n5 = above ? (uint16_t)(128 - number) : (uint16_t)(number - 127);
    /* Leaves in n6 the time from the crossing to the current sample, so the next half-cycle's
       measurement starts at the crossing rather than at a sample. */
    n6 = n4a * n5;
    return measured;
}

static void putpixel(int x, int y, int entry) {
    if (x < 0 || y < 0 || x >= screen_width || y >= screen_height) return;
    screen[y][x] = (uint8_t)entry;
}

/* Paints up to the column that the elapsed samples reach. At 12048 Hz samples_per_pixel is about
   3.137, so after 314 samples the bound is 343 + 100.1 and columns through 443 get painted. Each
   picture line covers two screen rows. */
static void run(int entry, double per_pixel, int clears_pulses) {
    if (position_count > positions_on_line) return;
    const double bound = left_column + position_count / per_pixel;
    while (xx1 <= bound) {
        putpixel(xx1, yy1, entry);
        putpixel(xx1, yy1 + 1, entry);
        if (clears_pulses) {
            horiz_pulse = 0;
            vert_pulse = 0;
        }
        ++xx1;
    }
}

static void advance_line(void) {
    horiz_pulse = 0;
    position_count = 0;
    xx1 = left_column;
    /* Lines step two rows from 101; after the line at 355 the next one goes back to the top,
       giving 128 line positions. */
    yy1 = yy1 >= end_o_picture ? top_row : yy1 + 2;
}

static void count_sync_cycle(void) {
    ++horiz_pulse;
    ++vert_pulse;
    /* More than five sync cycles in a row restart the line at its left column, so the picture's
       timing is taken from the sync. */
    if (horiz_pulse > 5) skipping = 1;
    if (xx1 <= last_run_column && skipping == 0) {
        color = darkest;
        run(color, sync_run_pixel, 0);
    }
    if (skipping == 1) {
        xx1 = left_column;
        position_count = 0;
        skipping = 0;
    }
}

/* Searches the gray level in steps of increment Hz above black. With black 1500, increment 12 and
   1530 Hz, the steps 1512 and 1524 are passed and 1536 matches, giving color 18. Painting happens
   only while the line has seen fewer than 5 sync cycles and fewer than 30 have been counted since
   a non-sync cycle last cleared the counters. */
static void paint_level(unsigned sync_hz) {
    color = darkest;
    step = black + increment;
    while (freq_cycle < no_level_search) {
        if (freq_cycle <= (unsigned)step) {
            if (horiz_pulse < 5 && vert_pulse < 30) {
                if (color > brightest) color = brightest;
                run(color, samples_per_pixel, freq_cycle >= sync_hz);
            }
            break;
        }
        step += increment;
        ++color;
    }
    /* At or above no_level_search the loop does not run, and the cycle is painted brightest using
       the wider over-white pixel. */
    if (freq_cycle >= (unsigned)step) {
        color = brightest;
        run(color, over_white_run_pixel, 1);
    }
}

static void full_cycle(void) {
    /* Runs every second half-cycle, so the two latest halves form one full cycle: 0.30 ms plus
       0.33 ms gives 0.63 ms, that is 1587 Hz. Cycles longer than 0.833 ms are capped there, so no
       frequency comes out below about 1200 Hz. */
    time_total = timep + timen;
    if (time_total >= longest_cycle) time_total = longest_cycle_taken;
    freq_cycle = (uint16_t)(1 / time_total);
    const unsigned sync_hz = (uint16_t)sync_setting;
    /* After a sync run, the first one or two cycles above the threshold are still counted as sync;
       the line advances only once the run has been counted to 8. */
    if (freq_cycle > sync_hz && horiz_pulse > 5) {
        if (horiz_pulse < 8)
            freq_cycle = sync_tone;
        else
            advance_line();
    }
    if (freq_cycle <= sync_hz) count_sync_cycle();
    if (xx1 <= last_run_column) paint_level(sync_hz);
}

static unsigned char next_byte(void) {
    get_point();
    return (uint8_t)number;
}

static void read_file_header(void) {
    /* Skips the 26-byte VOC file header; a is reset because get_point counted those bytes as
       samples. */
    for (int i = 0; i < 26; ++i)
        next_byte();
    a = 0;
}

static int read_block_header(void) {
    unsigned char type, block_length[3], rate[3];
    buff_size = 512;
    type = next_byte();
    if (pix_done == 1) return 0;
    /* Only block types 1 and 9 carry samples here; any other type ends the decoding. */
    if (type != 1 && type != 9) {
        pix_done = 1;
        return 0;
    }
    for (int i = 0; i < 3; ++i)
        block_length[i] = next_byte();
    /* fields is the number of header bytes that the block length includes (2 for type 1, 12 for
       type 9), so subtracting them leaves the sample count. */
    uint32_t fields = 2;
    rate[0] = next_byte();
    if (type == 1) {
        next_byte(); /* pack method */
    } else {
        rate[1] = next_byte();
        rate[2] = next_byte();
        for (int i = 0; i < 9; ++i)
            next_byte(); /* rate's top byte, pack, channels, ... */
        fields = 12;
    }
    a = 0;
    position_count = 0;
    const uint32_t bytes = block_length[0] + 256u * block_length[1] + 65536u * block_length[2];
    if (type == 1)
        sr = (float)(1000000u / (256u - rate[0]));
    else
        sr = (float)(rate[0] + 256u * rate[1] + 65536u * rate[2]);
    if (pix_done == 1 || bytes < fields || sr == 0) {
        pix_done = 1;
        return 0;
    }
    length = bytes - fields;
    return 1;
}

static void block_set_up(void) {
    /* Converts every pixel duration into samples at this block's rate: at 12048 Hz a line holds
       about 803 samples, a sync pixel about 10.04 and an over-white pixel about 5.24. The closing
       get_point reads the block's first sample. */
    sample_time = 1 / sr;
    samples_per_pixel = pixel_time / sample_time;
    positions_on_line = (int)(samples_per_pixel * 256.0);
    sync_run_pixel = sync_pixel_time / sample_time;
    over_white_run_pixel = over_white_pixel_time / sample_time;
    get_point();
}

static void sample_loop(void) {
    while (a < length && pix_done == 0) {
        get_point();
        if (pix_done == 1) break;
        if (number > 127)
            timep = half_cycle(1);
        else
            timen = half_cycle(0);
        /* pixel_on_off flips after every half-cycle, so full_cycle runs once per pair of halves. */
        if (pixel_on_off == 1) full_cycle();
        pixel_on_off = pixel_on_off == 0 ? 1 : 0;
    }
}

static void decode(void) {
    /* A count beyond any fill forces the first get_point to read. After each block, 512 does the
       same, because the last fill ended at that block's final sample. */
    count_buff = 2000;
    xx1 = left_column;
    yy1 = top_row;
    read_file_header();
    while (pix_done == 0) {
        if (read_block_header()) {
            block_set_up();
            sample_loop();
        }
        count_buff = 512;
        a = 0;
    }
}

/* The 256-colour mode's default palette, then the 64 grays the decoder sets in 16..79. */
static void load_palette(void) {
    static const uint8_t ega[16][3] = {{0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},
                                       {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},
                                       {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
                                       {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
    /* Entries 32..247 are built as 3 brightness by 3 saturation by 24 hues, with each channel
       picking its minimum, rising, falling or maximum level by pattern. */
    static const uint8_t steps[3][3][5] = {
        {{0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63}},
        {{0, 7, 14, 21, 28}, {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28}},
        {{0, 4, 8, 12, 16}, {8, 10, 12, 14, 16}, {11, 12, 13, 15, 16}}};
    static const int pattern[6][3] = {{1, 0, 3}, {3, 0, 2}, {3, 1, 0},
                                      {2, 3, 0}, {0, 3, 1}, {0, 2, 3}};
    memcpy(dac, ega, sizeof ega);
    int entry = 32;
    for (int b = 0; b < 3; ++b)
        for (int s = 0; s < 3; ++s)
            for (int hue = 0; hue < 24; ++hue) {
                const uint8_t* st = steps[b][s];
                const int pos = hue % 4;
                const int pick[4] = {st[0], st[pos], st[4 - pos], st[4]};
                for (int c = 0; c < 3; ++c)
                    dac[entry][c] = (uint8_t)pick[pattern[hue / 4][c]];
                ++entry;
            }
    /* Overwrites 16..79 with 64 grays, matching darkest..brightest, so a pixel's index equals its
       gray level minus 16. */
    for (int k = 0; k < 64; ++k)
        dac[16 + k][0] = dac[16 + k][1] = dac[16 + k][2] = (uint8_t)k;
}

static int write_png(const char* path) {
    FILE* file = fopen(path, "wb");
    if (!file) return 0;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, NULL, NULL, NULL);
    png_infop info = png ? png_create_info_struct(png) : NULL;
    /* libpng jumps back to this setjmp on an error during writing, which frees the structures and
       closes the file. */
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        fclose(file);
        return 0;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, 257, 257, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color palette[256];
    for (int i = 0; i < 256; ++i) {
        /* Scales 6-bit DAC values to 8 bits with rounding: 63 becomes 255 and 42 becomes 170. */
        palette[i].red = (png_byte)((dac[i][0] * 255 + 31) / 63);
        palette[i].green = (png_byte)((dac[i][1] * 255 + 31) / 63);
        palette[i].blue = (png_byte)((dac[i][2] * 255 + 31) / 63);
    }
    png_set_PLTE(png, info, palette, 256);
    png_write_info(png, info);
    for (int y = top_row; y < top_row + 257; ++y)
        png_write_row(png, &screen[y][left_column]);
    png_write_end(png, NULL);
    png_destroy_write_struct(&png, &info);
    return fclose(file) == 0;
}

/* Takes "--name value" into *setting when argv[*at] names it; 0 on a bad value. */
static int take_setting(char** argv, int argc, int* at, const char* name, int low, int high,
                        int16_t* setting) {
    /* Returning 0 for a different name lets main try the next option. A value that is not a whole
       number within its range also returns 0 and leaves *at where it was. */
    if (strcmp(argv[*at], name) != 0 || *at + 1 >= argc) return 0;
    char* end;
    const long value = strtol(argv[*at + 1], &end, 10);
    if (*end != '\0' || value < low || value > high) return 0;
    *setting = (int16_t)value;
    *at += 2;
    return 1;
}

int main(int argc, char** argv) {
    int at = 1;
    /* Parsing stops at the first option that no setting accepts, which then counts as a file
       argument for the check below. */
    while (at < argc && argv[at][0] == '-')
        if (!take_setting(argv, argc, &at, "--sync", 1000, 1500, &sync_setting) &&
            !take_setting(argv, argc, &at, "--black", 1200, 1600, &black) &&
            !take_setting(argv, argc, &at, "--contrast", 2, 17, &increment))
            break;
    if (argc - at != 2) {
        fprintf(stderr, "usage: qv8_plain_decode [--sync HZ] [--black HZ] [--contrast HZ] "
                        "IN.voc OUT.png\n");
        return 1;
    }
    fd = open(argv[at], O_RDONLY);
    if (fd < 0) {
        perror(argv[at]);
        return 1;
    }
    decode();
    close(fd);
    load_palette();
    if (!write_png(argv[at + 1])) {
        fprintf(stderr, "%s: cannot write\n", argv[at + 1]);
        return 1;
    }
    return 0;
}
