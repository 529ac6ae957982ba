// The BIOS key queue. The host holds the keys typed ahead; the BIOS slot here holds the
// one key the program is looking at, taken from the host only when the slot is empty, so
// a key script is consumed one key at a time as the program asks.
#include <chrono>
#include <optional>
#include <thread>

#include "platform/conio/conio.h"
#include "platform/host/host.h"

namespace conio {
namespace {

using Clock = std::chrono::steady_clock;
// kbhit runs once per half-cycle in the decoder: look at the clock only every so many
// calls, and pump the host only when a few milliseconds have passed.
constexpr unsigned kCallsPerClockLook = 256;
constexpr auto kPumpInterval = std::chrono::milliseconds(2);
constexpr auto kIdleSleep = std::chrono::milliseconds(1);

std::optional<host::PcKey> bios_slot;
int unread_scan = -1; // getch's second half of an extended key
unsigned calls_since_clock = 0;
Clock::time_point last_pump;

void reset_keyboard() {
    bios_slot.reset();
    unread_scan = -1;
    calls_since_clock = 0;
    last_pump = Clock::time_point{};
}

const bool reset_registered = (host::add_reset_hook(&reset_keyboard), true);

void refill() {
    host::pump();
    last_pump = Clock::now();
    host::PcKey key;
    if (!bios_slot && host::poll_key(key)) bios_slot = key;
}

// The cheap test behind kbhit and bioskey(1).
bool key_waiting() {
    if (bios_slot) return true;
    if (++calls_since_clock < kCallsPerClockLook) return false;
    calls_since_clock = 0;
    if (Clock::now() - last_pump < kPumpInterval) return false;
    refill();
    return bios_slot.has_value();
}

host::PcKey wait_key() {
    for (refill(); !bios_slot; refill())
        std::this_thread::sleep_for(kIdleSleep);
    host::PcKey key = *bios_slot;
    bios_slot.reset();
    return key;
}

int bios_word(host::PcKey key) {
    return key.scan << 8 | key.ch;
}

} // namespace

void idle() {
    if (!bios_slot) refill();
    std::this_thread::sleep_for(kIdleSleep);
}

int kbhit() {
    return unread_scan >= 0 || key_waiting();
}

int getch() {
    if (unread_scan >= 0) {
        int scan = unread_scan;
        unread_scan = -1;
        return scan;
    }
    host::PcKey key = wait_key();
    if (key.ch != 0) return key.ch;
    unread_scan = key.scan;
    return 0;
}

int bioskey(int cmd) {
    if (cmd == 0) return bios_word(wait_key());
    if (cmd == 1) return key_waiting() ? bios_word(*bios_slot) : 0;
    return 0; // shift state: no shift keys are reported
}

} // namespace conio
