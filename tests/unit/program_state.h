// The program's shared state as it starts. Every unit test begins from it (main.cpp), and
// tests that decode more than once put the decoder's part back between decodes.
#pragma once
#include <cstdio>

#include "receiver/receiver.h"
#include "src/qv.h"

namespace program_state {

// What the decoder carries from one decode to the next, and its settings, as at program
// start: the receiver's own reset.
inline void reset_decoder_state() {
    receiver::start_decoder(receiver::Settings{});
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
