#include "src/decode/pix_stuf.h"

#include "platform/dos/dos.h"

namespace qv {

int fp1;
unsigned char data[512];
uint16_t buff_size = 512;
uint16_t buff_read;
int count_buff;
uint16_t number;
uint32_t a;
uint32_t length;
int position_count;
float sr;

char file_type[21];
unsigned char offset[3];
unsigned char file_version[3];
unsigned char file_id_code[3];
unsigned char block_type[2];
uint16_t block_length[3];
unsigned char sample_rate[4];
unsigned char pack_method[2];

int PIX_DONE;

float sample_time;
float n9, n6, n3, n4a, n5, n8, time;
float timep, timen;

// The shortest half-cycle taken, so that a full cycle never measures above 2304 Hz.
constexpr float half_cycle_floor = 0.000217f;

static void fill_buffer() {
    // A fill ends exactly at the block's last sample. While a block header is read, a
    // counts header bytes against the previous block's length: once a has passed that
    // length the fill keeps the size it had (length - a would wrap far past the buffer).
    if (length != 0 && a < length && a + buff_size > length) buff_size = uint16_t(length - a);
    int got = dos::read(fp1, data, buff_size);
    buff_read = got > 0 ? uint16_t(got) : 0;
    count_buff = 0;
}

void get_point() {
    if (unsigned(count_buff) >= buff_read) [[unlikely]] {
        // A fill that came up short is used up: the file holds nothing more to hand out.
        if (unsigned(count_buff) < buff_size) {
            PIX_DONE = 1;
            return;
        }
        fill_buffer();
        if (buff_read == 0) {
            PIX_DONE = 1;
            return;
        }
    }
    ++position_count;
    ++a;
    number = data[count_buff++];
}

// Times one half-cycle on one side of the zero line: above (samples over 127) or
// below (samples under 128). Returns its duration, floored.
template <bool above> static float half_cycle() {
    while ((above ? number > 127 : number < 128) && a < length) {
        n9 = number;
        n6 = n6 + sample_time;
        get_point();
        if (PIX_DONE == 1) break;
    }
    n3 = above ? n9 - number : number - n9;
    if (!(n3 > 0)) n3 = 1.0f;
    n4a = sample_time / n3;
    n5 = above ? n9 - 127.0 : 127.0 - n9;
    n8 = n4a * n5;
    time = n6 + n8;
    float measured = time < 0.000217 ? half_cycle_floor : time;
    // The carry is measured from 128 after a downward crossing and from 127 after an
    // upward one, in 16-bit unsigned arithmetic.
    n5 = above ? uint16_t(128 - number) : uint16_t(number - 127);
    n6 = n4a * n5;
    return measured;
}

void positive() {
    timep = half_cycle<true>();
}

void negative() {
    timen = half_cycle<false>();
}

} // namespace qv
