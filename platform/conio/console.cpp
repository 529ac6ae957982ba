// The text console before and after graphics. On a terminal the cursor is moved with ANSI
// sequences, relative to where the text is, so it works wherever the prompt started. On a
// pipe or file the cursor cannot move back: gotoxy only moves forward, with line ends and
// blanks, which keeps columned lists lined up.
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "platform/conio/conio.h"
#include "platform/conio/internal.h"

namespace conio {
namespace {

int column = 1; // where the next character goes, 1-based
int row = 1;

bool on_terminal() {
    return isatty(fileno(stdout)) != 0;
}

void track(const char* text, size_t length) {
    for (size_t i = 0; i < length; ++i) {
        switch (text[i]) {
        case '\n':
            ++row;
            column = 1;
            break;
        case '\r':
            column = 1;
            break;
        case '\t':
            column = (column - 1) / 8 * 8 + 9;
            break;
        case '\b':
            if (column > 1) --column;
            break;
        default:
            ++column;
            break;
        }
    }
}

void move_on_terminal(int x, int y) {
    if (y < row) std::printf("\x1b[%dA", row - y);
    if (y > row) std::printf("\x1b[%dB", y - row);
    std::printf("\x1b[%dG", x);
}

void move_on_pipe(int x, int y) {
    for (; row < y; ++row) {
        std::putchar('\n');
        column = 1;
    }
    if (column > x) {
        // Already past it: one blank keeps the fields apart.
        std::putchar(' ');
        ++column;
    }
    for (; column < x; ++column)
        std::putchar(' ');
}

} // namespace

int printf(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    va_list again;
    va_copy(again, args);
    int length = std::vsnprintf(nullptr, 0, fmt, args);
    va_end(args);
    if (length < 0) {
        va_end(again);
        return length;
    }
    std::vector<char> text(static_cast<size_t>(length) + 1);
    std::vsnprintf(text.data(), text.size(), fmt, again);
    va_end(again);
    std::fwrite(text.data(), 1, static_cast<size_t>(length), stdout);
    track(text.data(), static_cast<size_t>(length));
    return length;
}

void gotoxy(int x, int y) {
    if (x < 1 || y < 1) return;
    if (on_terminal()) {
        move_on_terminal(x, y);
        column = x;
        row = y;
    } else {
        move_on_pipe(x, y);
    }
}

int wherex() {
    return column;
}
int wherey() {
    return row;
}

void clrscr() {
    if (on_terminal()) {
        std::printf("\x1b[2J\x1b[H");
    } else if (column > 1) {
        std::putchar('\n'); // a fresh line stands in for the cleared screen
    }
    std::fflush(stdout);
    column = 1;
    row = 1;
}

void reset_console() {
    column = 1;
    row = 1;
}

} // namespace conio
