#include "src/ui/menus.h"

#include <cstring>

#include "platform/graphics/graphics.h"
#include "src/qv.h"
#include "src/ui/contrast.h"
#include "src/ui/help.h"
#include "src/ui/util.h"

namespace qv {

namespace {

const char* const BLANK = "         ";

const char* const main_labels[10][2] = {
    {"HELP     ", BLANK},    {"RECEIVE  ", BLANK},     {BLANK, BLANK},
    {"TRANSMIT ", "LAST PIX "}, {"TRANSMIT ", "FROM MENU"}, {"TEST     ", "IMAGES   "},
    {"SAVE/LOAD", BLANK},    {BLANK, BLANK},           {BLANK, BLANK},
    {"QUIT     ", BLANK},
};

// Submenus return here when left; the labels come back and the same loop goes on,
// so going in and out never deepens the call stack.
void run_submenu(int (*submenu)()) {
    DONE = 0;
    submenu();
    draw_menu_labels(main_labels);
}

} // namespace

int menu_1() {
    draw_menu_labels(main_labels);
    while (EXIT == 0) {
        const int key = GetCh();
        switch (key) {
        case KEY_F1:
            run_submenu(help);
            DONE = 0;
            bottom_blank();
            break;
        case KEY_F6:
            run_submenu(menu_6);
            break;
        case KEY_F7:
            run_submenu(menu_7);
            break;
        case KEY_F10:
        case KEY_ESC:
            EXIT = 1;
            break;
        default:
            parameter_key(key);
            break;
        }
    }
    return 0;
}

} // namespace qv
