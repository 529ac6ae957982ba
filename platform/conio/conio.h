// Keyboard and text console. One BIOS key queue: each key is a scan code and a character.
#pragma once

namespace conio {

namespace detail {
// Calls kbhit may answer "no key" without looking further; 0 whenever a key (or the second
// half of one) waits, so that the next call sees it.
extern unsigned quiet_calls;
int look_for_key();
} // namespace detail

// Console key input (no echo). getch returns the character, or 0 and then, on the next
// call, the scan code of an extended key. kbhit costs nanoseconds: it pumps the host at
// most every few milliseconds. Inline: the decoder asks once per half-cycle.
inline int kbhit() {
    if (detail::quiet_calls != 0) {
        --detail::quiet_calls;
        return 0;
    }
    return detail::look_for_key();
}
int getch();

// The idle call of a program waiting on something else (a recording, a playback): lets
// the host handle its events at once, so the next bioskey(1) sees a key typed meanwhile,
// then gives up the processor for a millisecond.
void idle();

// BIOS keyboard services: cmd 0 reads a whole key (scan << 8 | char), waiting for one;
// cmd 1 tests for a key without removing it (0 when none waits).
int bioskey(int cmd);

// Power-on: the key buffer empty, the console cursor at the top left.
void reset();

// Text console: ANSI sequences on a terminal, plain column padding otherwise.
// Console output through stdout; keeps track of the cursor so gotoxy works on a pipe too.
// On a pipe, gotoxy only moves forward: to a later row with line ends, to a later column
// with blanks (one blank when the text is already past it); clrscr starts a fresh line if
// the current one has text. Either way the position then counts from there.
int printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void gotoxy(int x, int y); // 1-based column and row
int wherex();
int wherey();
void clrscr();

} // namespace conio
