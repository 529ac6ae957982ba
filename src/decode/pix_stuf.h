// The sound-file reader (get_point) and the half-cycle timing (positive, negative).
#pragma once
#include <cstdint>

namespace qv {

// Reader state: one VOC file at a time through a 512-byte buffer.
extern int fp1; // handle of the open sound file
extern unsigned char data[512];
extern uint16_t buff_size; // bytes asked for by the latest fill
extern uint16_t buff_read; // bytes the latest fill really delivered
extern int count_buff;     // index of the next byte to hand out
extern uint16_t number;    // the byte handed out last
extern uint32_t a;         // bytes handed out since the block's fields were read
extern uint32_t length;    // samples in the current block; 0 while none is in force
extern int position_count; // samples since the decoder last set it to 0
extern float sr;           // sample rate of the current block, Hz

// Header fields as the decoder reads them.
extern char file_type[21];
extern unsigned char offset[3];
extern unsigned char file_version[3];
extern unsigned char file_id_code[3];
extern unsigned char block_type[2];
extern uint16_t block_length[3];
extern unsigned char sample_rate[4];
extern unsigned char pack_method[2];

// 1 ends the decode. The decoder owns it; the reader sets it when the file runs out.
extern int PIX_DONE;

// Half-cycle timing, seconds, each a 32-bit float.
extern float sample_time; // seconds per sample of the current block
extern float n9, n6, n3, n4a, n5, n8, time;
extern float timep; // the latest positive half-cycle
extern float timen; // the latest negative half-cycle

// Hands out the next byte of the file in number. When the file holds no more bytes it
// hands out nothing and sets PIX_DONE.
void get_point();

// Time the half-cycle above (positive) or below (negative) the zero line, from the
// crossing before it to the crossing after it, interpolating both crossings.
void positive();
void negative();

} // namespace qv
