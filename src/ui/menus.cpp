#include "src/ui/menus.h"

#include <cstring>

#include "platform/conio/conio.h"
#include "platform/graphics/graphics.h"
#include "src/decode/im_test.h"
#include "src/decode/pix_bw64.h"
#include "src/files/dir_voc.h"
#include "src/files/pcx_pix.h"
#include "src/qv.h"
#include "src/sound/playvoc.h"
#include "src/sound/rec_disk.h"
#include "src/ui/contrast.h"
#include "src/ui/help.h"
#include "src/ui/util.h"

namespace qv {

namespace {

// clang-format off
const char* const main_labels[10][2] = {
    {"HELP     ", BLANK},    {"RECEIVE  ", BLANK},     {BLANK, BLANK},
    {"TRANSMIT ", "LAST PIX "}, {"TRANSMIT ", "FROM MENU"}, {"TEST     ", "IMAGES   "},
    {"SAVE/LOAD", BLANK},    {BLANK, BLANK},           {BLANK, BLANK},
    {"QUIT     ", BLANK},
};
// clang-format on

// Submenus return here when left; the labels come back and the same loop goes on,
// so going in and out never deepens the call stack.
void run_submenu(int (*submenu)()) {
    DONE = 0;
    submenu();
    draw_menu_labels(main_labels);
}

// Decodes FILE_NAME into the blanked picture window, then says it is done.
void display_picture() {
    Blank_Window();
    pix64();
    bottom_blank();
    bgi::outtextxy(385, 414, "Display Complete");
}

// An error of the voice driver stays on screen until the next key, which is left for
// whatever reads keys next; otherwise the message would vanish before it could be read.
void hold_voice_error() {
    if (VOICE_ERROR)
        while (!conio::bioskey(1))
            conio::idle();
}

// F2: record, then decode whatever TEMP.VOC holds, also after a failed recording (once
// its error has been seen: the old picture must not pass for a new one).
void receive() {
    DONE = 0;
    bottom_blank();
    top_o_pix_blank();
    record_to_disk();
    hold_voice_error();
    std::strcpy(FILE_NAME, "TEMP.VOC     ");
    display_picture();
}

// After a playback its closing message does not stay; an error stays until the next
// key, which the menu then reads as usual.
void end_transmit() {
    hold_voice_error();
    bottom_blank();
}

// F4: play the last recording.
void transmit_last() {
    DONE = 0;
    std::strcpy(FILE_NAME, "TEMP.VOC");
    playvoc();
    end_transmit();
}

// F5: play a VOC file picked in the browser.
void transmit_chosen() {
    DONE = 0;
    bottom_blank();
    dir_voc();
    playvoc();
    end_transmit();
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
        case KEY_F2:
            receive();
            break;
        case KEY_F4:
            transmit_last();
            break;
        case KEY_F5:
            transmit_chosen();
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

void submenu_loop(const char* const labels[10][2], void (*action)(int key)) {
    draw_menu_labels(labels);
    while (DONE == 0) {
        const int key = GetCh();
        if (key == KEY_F10 || key == KEY_ESC) {
            bottom_blank();
            DONE = 1;
        } else if (!parameter_key(key)) {
            action(key);
        }
    }
}

namespace {

const char* const test_image_labels[10][2] = {
    {"GRAY     ", "SCALE    "},
    {"RAINBOW  ", BLANK},
    {BLANK, BLANK},
    {BLANK, BLANK},
    {BLANK, BLANK},
    {BLANK, BLANK},
    {"DIAGONAL ", "BARS     "},
    {"BLANK    ", "WINDOW   "},
    {"WHITE    ", "WINDOW   "},
    {PREVIOUS[0], PREVIOUS[1]},
};

const char* const save_load_labels[10][2] = {
    {"SAVE TO  ", "DISK(PCX)"},
    {"LOAD FROM", "DISK(PCX)"},
    {"LOAD FROM", "DISK(VOC)"},
    {"RENAME VOC", "TEMP FILE"},
    {BLANK, BLANK},
    {BLANK, BLANK},
    {BLANK, BLANK},
    {"GRAY     ", "SCALE    "},
    {"COLOR    ", "SCALE    "},
    {PREVIOUS[0], PREVIOUS[1]},
};

// Draws a test pattern and names it in the caption line.
void test_image(int (*draw)(), const char* name) {
    draw();
    caption(name);
}

void test_image_key(int key) {
    switch (key) {
    case KEY_F1:
        test_image(gray, "Gray Scale");
        break;
    case KEY_F2:
        test_image(rainbow, "Rainbow");
        break;
    case KEY_F7:
        test_image(gray_pixels, "64 Shades of Gray");
        break;
    case KEY_F8:
        test_image(Blank_Window, "Black Window");
        break;
    case KEY_F9:
        test_image(White_Window, "White Window");
        break;
    default:
        return;
    }
    DONE = 0;
}

void save_picture() {
    name_pcx_temp();
    if (CANCEL == 1) return;
    caption("Saving Picture to PCX file");
    pcx_save();
    bottom_blank();
}

void load_picture() {
    bottom_blank();
    dir_pcx();
    caption("Loading PCX Picture file");
    Blank_Window();
    pcx_load();
    bottom_blank();
}

// The browser leaves the drawing colour red, so the two status lines come out red.
void decode_chosen_voc() {
    bottom_blank();
    dir_voc();
    bgi::outtextxy(385, 414, "Displaying Picture");
    bgi::outtextxy(385, 428, "Press ESC to STOP");
    display_picture();
}

void save_load_key(int key) {
    switch (key) {
    case KEY_F1:
        save_picture();
        break;
    case KEY_F2:
        load_picture();
        break;
    case KEY_F3:
        decode_chosen_voc();
        break;
    case KEY_F4:
        name_voc_temp();
        break;
    case KEY_F8:
        toggle_gray_scale();
        break;
    case KEY_F9:
        toggle_color_scale();
        break;
    default:
        return;
    }
    DONE = 0;
}

} // namespace

int menu_6() {
    submenu_loop(test_image_labels, test_image_key);
    return 0;
}

int menu_7() {
    submenu_loop(save_load_labels, save_load_key);
    return 0;
}

} // namespace qv
