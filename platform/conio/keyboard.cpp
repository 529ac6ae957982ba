// The BIOS key queue. Keys typed at the window wait in the type-ahead buffer; the BIOS
// slot holds the one key the program is looking at, taken only when the slot is empty,
// so a key script is consumed one key at a time as the program asks.
#include <chrono>
#include <deque>
#include <optional>
#include <thread>

#include "platform/conio/conio.h"
#include "platform/conio/internal.h"
#include "platform/host/host.h"
#include "platform/host/keys.h"
#include "platform/vga/vga.h"

namespace conio {
namespace {

using Clock = std::chrono::steady_clock;
// kbhit runs once per half-cycle in the decoder: look at the clock only every so many
// calls (detail::quiet_calls counts them down), and pump the host only when a few
// milliseconds have passed.
constexpr unsigned kCallsPerClockLook = 256;
constexpr auto kPumpInterval = std::chrono::milliseconds(2);
constexpr auto kIdleSleep = std::chrono::milliseconds(1);
constexpr size_t kTypeAhead = 15; // as the PC's key buffer: keys beyond it are dropped

struct Keyboard {
    std::deque<host::PcKey> typed;
    std::optional<host::PcKey> bios_slot;
    int unread_scan = -1; // getch's second half of an extended key
    Clock::time_point last_pump;
};
Keyboard keyboard;

// What the machine does while the program looks at the keyboard: the host's events in,
// the screen out.
void service() {
    for (host::PcKey key : host::pump().keys)
        if (keyboard.typed.size() < kTypeAhead) keyboard.typed.push_back(key);
    vga::refresh();
    keyboard.last_pump = Clock::now();
}

std::optional<host::PcKey> next_key() {
    if (host::closed()) return host::keys::kEsc;
    if (!keyboard.typed.empty()) {
        host::PcKey key = keyboard.typed.front();
        keyboard.typed.pop_front();
        return key;
    }
    host::PcKey key;
    if (host::script_given() && host::next_script_key(key, vga::frame())) return key;
    return std::nullopt;
}

void refill() {
    service();
    if (!keyboard.bios_slot) keyboard.bios_slot = next_key();
    if (keyboard.bios_slot) detail::quiet_calls = 0;
}

// The cheap test behind kbhit and bioskey(1).
bool key_waiting() {
    if (keyboard.bios_slot) return true;
    if (detail::quiet_calls != 0) {
        --detail::quiet_calls;
        return false;
    }
    if (keyboard.unread_scan < 0) detail::quiet_calls = kCallsPerClockLook - 1;
    // A key script has typed its keys ahead: they are looked for at every count, so where
    // in a decode a scripted key lands does not depend on how fast the machine is.
    if (!host::script_given() && Clock::now() - keyboard.last_pump < kPumpInterval) return false;
    refill();
    return keyboard.bios_slot.has_value();
}

host::PcKey wait_key() {
    for (refill(); !keyboard.bios_slot; refill())
        std::this_thread::sleep_for(kIdleSleep);
    host::PcKey key = *keyboard.bios_slot;
    keyboard.bios_slot.reset();
    return key;
}

int bios_word(host::PcKey key) {
    return key.scan << 8 | key.ch;
}

} // namespace

namespace detail {
unsigned quiet_calls = kCallsPerClockLook - 1;
int look_for_key() {
    return keyboard.unread_scan >= 0 || key_waiting();
}
} // namespace detail

void reset() {
    keyboard = Keyboard{};
    detail::quiet_calls = kCallsPerClockLook - 1; // the first look comes a full count after
    reset_console();
}

void idle() {
    if (!keyboard.bios_slot) refill();
    std::this_thread::sleep_for(kIdleSleep);
}

int getch() {
    if (keyboard.unread_scan >= 0) {
        int scan = keyboard.unread_scan;
        keyboard.unread_scan = -1;
        return scan;
    }
    host::PcKey key = wait_key();
    if (key.ch != 0) return key.ch;
    keyboard.unread_scan = key.scan;
    detail::quiet_calls = 0;
    return 0;
}

int bioskey(int cmd) {
    if (cmd == 0) return bios_word(wait_key());
    if (cmd == 1) return key_waiting() ? bios_word(*keyboard.bios_slot) : 0;
    return 0; // shift state: no shift keys are reported
}

} // namespace conio
