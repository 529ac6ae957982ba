// The text console on a pipe: gotoxy pads with blanks and line ends, so columned lists
// come out lined up in a file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <functional>

#include "platform/conio/conio.h"
#include "tests/unit/test_support.h"

namespace {

// Runs the steps with stdout going to a file and returns what they printed, ending with
// a fresh line so that the next steps start at column 1, row 1.
std::string printed(const std::function<void()>& steps) {
    // The first clrscr, on a pipe, only ends any line left open, so the steps start at column 1,
    // row 1; the flush empties stdio's buffer into the old stdout before the descriptor is
    // swapped.
    conio::clrscr();
    std::fflush(stdout);
    char path[] = "/tmp/qv8-console-XXXXXX";
    int file = mkstemp(path);
    // The duplicate keeps the real stdout so that dup2 can put it back; between the two dup2 calls
    // every write to stdout goes into the temporary file.
    int saved = dup(fileno(stdout));
    dup2(file, fileno(stdout));
    steps();
    // This clrscr ends the last line the steps left open, which is why every expected text ends in
    // a line end.
    conio::clrscr();
    std::fflush(stdout);
    dup2(saved, fileno(stdout));
    close(saved);
    close(file);
    std::string text = test_support::read_text(path);
    std::remove(path);
    return text;
}

struct Case {
    const char* what;
    std::function<void()> steps;
    const char* expected;
};

TEST(ConioConsole, GotoxyOnAPipePadsWithBlanksAndLineEnds) {
    // Columns count from 1: "#" fills column 1, gotoxy(5) adds three blanks, "Driver" ends at
    // column 10 and gotoxy(20) adds nine more before the 4.
    const Case cases[] = {
        {"columns",
         [] {
             conio::printf("#");
             conio::gotoxy(5, conio::wherey());
             conio::printf("Driver");
             conio::gotoxy(20, conio::wherey());
             conio::printf("%d\n", 4);
             conio::printf("7)");
             conio::gotoxy(5, conio::wherey());
             conio::printf("VESA256.BGI");
         },
         "#   Driver         4\n7)  VESA256.BGI\n"},
        {"text already past the column",
         [] {
             // The cursor is at column 8, past column 4, so a single blank is written instead of
             // moving back.
             conio::printf("ABCDEFG");
             conio::gotoxy(4, conio::wherey());
             conio::printf("x");
         },
         "ABCDEFG x\n"},
        {"later rows",
         [] {
             conio::printf("a");
             // Two rows down become two line ends, then blanks up to column 3.
             conio::gotoxy(3, 3);
             conio::printf("b");
         },
         "a\n\n  b\n"},
        {"earlier row stays on this line",
         [] {
             conio::printf("\n\nab");
             // An earlier row cannot be reached on a pipe, so the text stays on the current line
             // after a blank.
             conio::gotoxy(4, 1);
             conio::printf("c");
         },
         "\n\nab c\n"},
        {"tabs and carriage returns",
         [] {
             // The carriage return brings the column back to 1, so after "c" one blank reaches
             // column 3.
             conio::printf("a\tb\rc");
             conio::gotoxy(3, conio::wherey());
             conio::printf("d");
         },
         "a\tb\rc d\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(printed(c.steps), c.expected) << c.what;
}

TEST(ConioConsole, PositionIsTracked) {
    printed([] {
        conio::printf("%s\nxy", "first line");
        EXPECT_EQ(conio::wherey(), 2);
        // wherex gives the next column to be written: "xy" takes columns 1 and 2.
        EXPECT_EQ(conio::wherex(), 3);
        conio::gotoxy(10, 4);
        EXPECT_EQ(conio::wherey(), 4);
        EXPECT_EQ(conio::wherex(), 10);
    });
}

TEST(ConioConsole, ClrscrOnAPipeOnlyStartsAFreshLine) {
    // Two clrscr calls in a row still give only one line end.
    EXPECT_EQ(printed([] {
                  conio::printf("abc");
                  conio::clrscr();
                  conio::clrscr();
                  conio::printf("d");
              }),
              "abc\nd\n");
}

} // namespace
