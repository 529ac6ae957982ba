// The program's shared state as it starts. Every unit test begins from it (main.cpp), and
// tests that decode more than once put the decoder's part back between decodes.
#pragma once
#include <cstdio>

#include "src/decode/pix_bw64.h"
#include "src/decode/pix_stuf.h"
#include "src/qv.h"

namespace program_state {

// What the decoder carries from one decode to the next, as at program start.
inline void reset_decoder_state() {
    qv::horiz_pulse = 0;
    qv::vert_pulse = 0;
    qv::skipping = 0;
    qv::pixel_on_off = 1;
    qv::n6 = qv::n9 = qv::timep = qv::timen = 0;
    qv::sync = 1350;
    qv::black = 1500;
    qv::increment = 12;
}

// Every shared global as the program starts with it.
inline void program_start_state() {
    reset_decoder_state();
    std::snprintf(qv::FILE_NAME, sizeof qv::FILE_NAME, "temp.voc");
    qv::EXIT = 0;
    qv::DONE = 0;
    qv::CANCEL = 1;
    qv::gxtype = 0;
}

} // namespace program_state
