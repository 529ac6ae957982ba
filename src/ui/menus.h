// The main menu and the two submenus.
#pragma once

namespace qv {

// The main menu: labels, then one action per key until EXIT is set.
int menu_1();
// Test-image menu (F6) and save/load menu (F7); both return to the main menu on F10 or Esc.
int menu_6();
int menu_7();

} // namespace qv
