// The picture decoder: a VOC file of 8-second black-and-white tones becomes the picture.
#pragma once
#include <cstdint>

namespace qv {

// Decoder state, kept between decodes where the design says so.
extern int xx1;             // next column to paint
extern int yy1;             // upper row of the current line: 101, 103, ... 355
extern int end_o_picture;   // the last line position before wrapping to 101
extern int horiz_pulse;     // sync cycles counted for the line sync
extern int vert_pulse;      // sync cycles since a picture pixel last cleared it
extern int skipping;        // the line start moves to this sync cycle
extern int pixel_on_off;    // 1 on the half-cycle that completes a full cycle
extern float time_total;    // the latest full cycle, seconds
extern uint16_t freq_cycle; // the latest full cycle, whole Hz
extern int color;           // palette entry being painted
extern int step;            // upper bound of the level under test, Hz
extern float samples_per_pixel;
extern int positions_on_line; // samples per picture line

// The header reads, through get_point: the file header once per decode, then a block
// header at the top of each pass of the block loop. read_block_header is true for a sound
// block (type 1 or 9) that can be decoded; anything else sets PIX_DONE.
void read_file_header();
bool read_block_header();

// Decodes the file named by FILE_NAME into the picture window with the current sync,
// black and increment, until the file ends or the operator presses Esc. Returns 0.
int pix64();

} // namespace qv
