// The sound card kit: the BLASTER settings, the card tests and the disk voice driver.
// The card is the host's real audio; the voice driver is reached through the loaded
// CTVDSK.DRV image by function number and works in the background.
#pragma once
#include <atomic>
#include <cstdint>

namespace sb {

// Card settings from BLASTER (GetEnvSetting) and the loaded driver image.
extern unsigned ct_io_addx;     // I/O base, 0x210..0x260
extern unsigned ct_int_num;     // interrupt, 2..15
extern unsigned ct_dma_channel; // DMA channel, 0..3
extern unsigned wCardID;        // card type 1..3, 0 when BLASTER gives none
extern uint8_t* ctvdsk_drv;     // the loaded driver image (offset 0 of its block), or null

// Non-zero while input or output runs; the driver clears it in the background.
extern std::atomic<uint16_t> ct_voice_status;

// 0 = settings valid; 1 = BLASTER not set; 2, 3, 4 = A, I, D missing, malformed or out of range.
unsigned GetEnvSetting();
unsigned sbc_check_card(); // bit value 4: the card's voice processor answered
unsigned sbc_test_int();   // the interrupt number, or 0
int sbc_test_dma();        // the DMA channel, or negative

// The voice driver. n: the driver's disk buffer in KB (32 for recording, 16 for playback).
int ctvd_init(int n);                      // 0 = ready
void ctvd_terminate();                     // stops what runs and waits until the file is complete
void ctvd_speaker(int on);                 // 0 off (output plays silence), 1 on
int ctvd_input(int handle, unsigned rate); // records a Creative Voice File; 0 = started
int ctvd_output(int handle);               // plays a Creative Voice File; 0 = started
void ctvd_stop();
void ctvd_pause();
void ctvd_continue();
void ctvd_break_loop(int mode); // 0: after the current pass of a repeat loop, 1: at once
int ctvd_drv_error();           // the driver's error number, 0 = none
int ctvd_ext_error();           // the DOS extended error behind it, 0 = none

// Power-on: the driver stopped and unloaded, the settings at their defaults.
void reset();

// The driver's error numbers.
enum : int {
    DRV_BAD_IMAGE = 1,       // no driver loaded, or the image is not CTVDSK.DRV of this version
    DRV_BAD_FUNCTION = 2,    // the image offers no such function
    DRV_NOT_READY = 3,       // input or output before a successful init
    DRV_BUSY = 4,            // input or output already running
    DRV_NO_CARD = 5,         // init found no audio device
    DRV_NO_INPUT = 10,       // the capture device could not be opened
    DRV_NO_OUTPUT = 11,      // the playback device could not be opened
    DRV_WRITE = 20,          // writing the voice file failed (see the DOS extended error)
    DRV_READ = 21,           // reading the voice file failed (see the DOS extended error)
    DRV_NOT_VOICE_FILE = 22, // no Creative Voice File header
    DRV_BAD_BLOCK = 23,      // a sound block the driver cannot play (packed, 16-bit or stereo)
};

} // namespace sb
