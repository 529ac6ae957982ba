// The main menu and the two submenus.
#pragma once

namespace qv {

// The main menu: labels, then one action per key until EXIT is set.
int menu_1();
// Test-image menu (F6) and save/load menu (F7); both return to the main menu on F10 or Esc.
int menu_6();
int menu_7();

// The loop every submenu shares: labels, then one action per key; Alt+F1..F6 adjust the
// decoder; F10 or Esc clear the status area, set DONE = 1 and return to the main menu.
void submenu_loop(const char* const labels[10][2], void (*action)(int key));

} // namespace qv
