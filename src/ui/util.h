// Screen regions, key input and the two palette scales.
#pragma once

namespace qv {

int bottom_blank();    // status area (1,398)-(638,478); leaves colour yellow, fill solid black
int top_o_pix_blank(); // caption line (340,80)-(630,97); leaves colour yellow, fill solid black
int Blank_Window();    // picture window inside black; fill solid black
int White_Window();    // picture window inside white; fill solid white
int erase_menu();      // menu labels (52,99)-(160,400); fill solid black
// A fresh caption line (top_o_pix_blank) with text at its start, in yellow.
void caption(const char* text);

void solid_bar(int left, int top, int right, int bottom, int color); // leaves that fill
// The red frames of the picture window and the level bars, and the bars' divider.
void frame_window_and_bars();

// Waits for one key: its character through toupper, or 256 + scan code for an extended key.
int GetCh();

int toggle_gray_scale();  // 64 grays in entries 16..79, indicator "GRAY SCALE"
int toggle_color_scale(); // start-up palette back in entries 0..254, indicator "COLOR SCALE"

// Writes two label lines per key, F1 (k = 0) to F10, at x = 55 in yellow after erase_menu.
void draw_menu_labels(const char* const labels[10][2]);
// An empty label line, and the two lines of the key that leaves a submenu.
inline constexpr const char* BLANK = "         ";
inline constexpr const char* PREVIOUS[2] = {"PREVIOUS ", "MENU     "};

} // namespace qv
