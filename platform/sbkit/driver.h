// The built-in code of the disk voice driver, behind the CTVDSK.DRV image (ctvd.cpp
// checks the image and dispatches here by function number).
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace sb::driver {

// A driver call: function number in bx, arguments in ax and dx, results in ax and dx.
struct Regs {
    unsigned ax = 0;
    unsigned bx = 0;
    unsigned dx = 0;
    std::atomic<uint16_t>* status = nullptr; // the status word's address (function 5)
};
void entry(Regs& r);

// What a background job (recording or playback) shares with the driver calls.
struct Job {
    std::atomic<bool> stop{false};
    std::atomic<bool> paused{false};
    std::atomic<bool> speaker_on{true};
    std::atomic<int> break_mode{-1}; // -1: none asked, 0: after this pass, 1: at once
    std::atomic<int> drv_error{0};
    std::atomic<int> ext_error{0};
    size_t chunk = 16384; // bytes moved per disk transfer
};
Job& job();

void fail(int drv_error, int ext_error = 0);

// Power-on: any job stopped and waited for, nothing initialised.
void reset();

// Started on the calling thread (errors are returned), then run by run_*() in the background.
int start_input(int handle, unsigned rate);
void run_input();
int start_output(int handle);
void run_output();

} // namespace sb::driver
