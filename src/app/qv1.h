// Program entry, the main screen and the closing notice.
#pragma once

namespace qv {

// The whole program: start-up, menus, closing notice. Returns the exit status.
int qv_main(int argc, char** argv);

// Draws the main screen once and runs the main menu until the operator quits.
int menu();

} // namespace qv
