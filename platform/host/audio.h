// The host's audio devices: 8-bit unsigned mono at a given rate, in and out.
// The SDL back end opens the desktop's default capture and playback devices; the
// in-memory back end reads capture samples from, and appends played samples to, buffers.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace host::audio {

bool capture_available();  // a capture device exists
bool playback_available(); // a playback device exists

// Capture: samples arrive in the background; read() takes what has arrived (never blocks).
bool capture_open(int rate, std::string& error);
size_t capture_read(uint8_t* out, size_t max);
bool capture_ended(); // the source has no more samples (memory back end: buffer used up)
void capture_close();

// Playback: write() queues samples; pending() tells how many have not been played yet.
bool playback_open(int rate, std::string& error);
void playback_write(const uint8_t* samples, size_t count);
size_t playback_pending();
void playback_close();

// Called by host::use_memory_backend(): no devices until set_devices, empty buffers.
void use_memory_backend();

// The memory devices: capture hands out at once whatever the test has given it; playback
// takes samples as a real device would, rate samples a second (pending() counts down).
namespace memory {
void set_devices(bool capture, bool playback);
void set_capture(std::vector<uint8_t> samples);         // what capture will deliver, then it ends
void push_capture(const std::vector<uint8_t>& samples); // more samples; capture goes on
// Copies, taken under the lock: the player thread may still be writing.
std::vector<uint8_t> played();   // everything written to playback
std::vector<int> played_rates(); // the rate of every playback_open, in order
} // namespace memory

} // namespace host::audio
