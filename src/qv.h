// The program's shared globals and types. Each module defines the globals it owns and
// declares its routines in a header of its own beside it.
#pragma once
#include <cstdint>

namespace qv {

// The one current file name for sound and picture files alike (DOS 8.3, maybe with
// trailing blanks, which DOS ignores).
extern char FILE_NAME[14];

// Decoder parameters, whole hertz.
extern int16_t sync;      // a full cycle at or below it counts as sync
extern int16_t black;     // a cycle at or below black + increment paints the darkest level
extern int16_t increment; // hertz per brightness level

// Menu flags.
extern int16_t EXIT;   // set by Esc or F10 in the main menu, never cleared
extern int16_t DONE;   // loop flag of the help menu and the two submenus
extern int16_t CANCEL; // 1 when the PCX name entry was left with Esc

// Text buffers for the screen and for the sound-card messages.
extern char buf[20];
extern char buf_1[20];

struct palette_VGA {
    signed char red;
    signed char green;
    signed char blue;
};
extern palette_VGA color_rgb[256]; // the start-up palette, entries 0..254
extern int16_t color_num;
extern signed char color_red, color_green, color_blue;

// The PCX toolkit's display type for save and load.
extern int16_t gxtype;

// Key codes returned by GetCh.
enum : int {
    KEY_BKSP = 8,
    KEY_ENTER = 13,
    KEY_ESC = 27,
    KEY_SPACE = 32,
    // clang-format off
    KEY_F1 = 315, KEY_F2, KEY_F3, KEY_F4, KEY_F5, KEY_F6, KEY_F7, KEY_F8, KEY_F9, KEY_F10,
    KEY_DEL = 339,
    KEY_ALT_F1 = 360, KEY_ALT_F2, KEY_ALT_F3, KEY_ALT_F4, KEY_ALT_F5, KEY_ALT_F6,
    // clang-format on
};

// Interface colours (palette entries).
enum : int { BLACK = 0, BLUE = 1, GREEN = 2, RED = 4, YELLOW = 14, WHITE = 15 };

} // namespace qv
