/*
 * Shows the help menu. help clears the status area and the menu, draws the opening page, and runs
 * submenu_loop with the help labels and help_key. help_key maps F1..F9 to the matching instr_F
 * routine. Each routine draws five lines of help_pages into the status area, and help_key sets
 * DONE back to 0 after each page. thanks prints the credits and licence notice on the cleared text
 * screen.
 */
#include "src/ui/help.h"

#include "platform/conio/conio.h"
#include "platform/graphics/graphics.h"
#include "src/qv.h"
#include "src/ui/menus.h"
#include "src/ui/util.h"

namespace qv {

namespace {

// Ten label pairs, one per F key of the submenu, with the shared PREVIOUS pair last. Most labels
// are padded with blanks to nine characters, so shorter text covers longer text drawn before.
const char* const help_labels[10][2] = {
    {"RECEIVE  ", "HELP     "}, {"TEST     ", "IMAGES   "}, {"SAVE/LOAD", "HELP     "},
    {"SYNC     ", BLANK},       {"BLACK    ", BLANK},       {"CONTRAST ", BLANK},
    {"AUDIO    ", "IN       "}, {".PCX INFO", BLANK},       {".VOC INFO", BLANK},
    {PREVIOUS[0], PREVIOUS[1]},
};

} // namespace

// Page 0 is the opening text, page k the one of key Fk.
const char* const help_pages[10][5] = {
    // the opening text
    {
        "PRESS AN F KEY FOR MORE INFORMATION ON THE TOPIC SELECTED.",
        "THANK YOU FOR USING QV8, THE 8-SECOND BLACK & WHITE SLOW-SCAN TV RECEIVER.",
        "GRAPHICS OVER SDL2 WITH DEBIAN'S CONSOLE FONT AND THE HERSHEY FONTS.",
        "PCX PICTURES THROUGH THE QV8 PCX TOOLKIT IN STANDARD ZSOFT FORMAT.",
        "COMMENTS AND REPORTS ARE WELCOME: README.MD SAYS WHERE TO SEND THEM.",
    },
    // F1: receiving
    {
        "PRESS 'F2-RECEIVE' AS SOON AS THE SLOW-SCAN TONES ARE HEARD: THIS STARTS",
        "RECORDING THE PICTURE INTO A FILE NAMED TEMP.VOC.",
        "PRESS ESC AS SOON AS THE PICTURE ENDS OR THE SYNC TONES ARE HEARD.",
        "THE PICTURE STARTS TO DISPLAY AFTER ESC IS PRESSED.",
        "THE PROGRAM WORKS WITH THE 8-SECOND BLACK AND WHITE MODE ONLY.",
    },
    // F2: test images
    {
        "SEVERAL TEST IMAGES ARE AVAILABLE BY PRESSING F6. EACH ONE IS LABELLED IN",
        "THE MENU AND IS DISPLAYED BY PRESSING ITS F KEY.",
        "THE IMAGES COULD BE SENT IF A LATER VERSION ADDS A SEND ROUTINE.",
        "",
        "",
    },
    // F3: saving and loading
    {
        "F7 BRINGS UP THE SAVE AND LOAD OPTIONS.",
        "ANY IMAGE IN THE PICTURE WINDOW CAN BE SAVED AS A PCX FILE AND OPENED",
        "LATER IN A PAINT PROGRAM. PICTURES ARE SAVED IN A 640 X 480, 256-COLOR",
        "MODE, 256 X 256 PIXELS IN SIZE.",
        "",
    },
    // F4: sync
    {
        "THE SYNC FREQUENCY IS CHANGED BY HOLDING ALT AND PRESSING F1 OR F2,",
        "IN STEPS OF 50 HZ.",
        "ANY FREQUENCY BELOW THE DISPLAYED FREQUENCY COUNTS AS SYNC.",
        "1350 HZ WORKS WELL AND IS THE DEFAULT.",
        "THE SETTING IS THERE FOR EXPERIMENTATION.",
    },
    // F5: black
    {
        "THE BLACK FREQUENCY IS CHANGED BY HOLDING ALT AND PRESSING F3 OR F4,",
        "IN STEPS OF 50 HZ. BLACK IS NORMALLY 1500 HZ AND WHITE 2300 HZ.",
        "LOWERING THE BLACK FREQUENCY SHIFTS THE WHOLE RANGE.",
        "BLACK, SYNC AND CONTRAST ARE FOR EXPERIMENTATION ONLY AND NEED NOT BE",
        "CHANGED.",
    },
    // F6: contrast
    {
        "THE CONTRAST IS ADJUSTED BY HOLDING ALT AND PRESSING F5 OR F6.",
        "THE DEFAULT IS 12 HZ PER STEP: 2300 HZ (WHITE) MINUS 1500 HZ (BLACK) IS",
        "800 HZ, DIVIDED BY 64 GRAY-SCALE STEPS GIVES 12 HZ.",
        "BLACK, SYNC AND CONTRAST AFFECT ONLY A VOC FILE BEING DISPLAYED, FROM",
        "'RECEIVE' OR FROM THE SAVE/LOAD OPTIONS.",
    },
    // F7: audio input
    {
        "CONNECT THE RECEIVER'S AUDIO TO THE 'MICROPHONE IN' OF THE SOUND BLASTER.",
        "THE 'LINE IN' OF THE SOUND BLASTER PRO IS NOT USED, SO THAT ALL CARDS",
        "WORK ALIKE.",
        "LATER VERSIONS ARE PLANNED TO USE IT.",
        "",
    },
    // F8: PCX files
    {
        "PCX FILES TO BE SHOWN IN THE WINDOW MUST BE MADE IN A PAINT PROGRAM SET",
        "TO 640 X 480, 256 COLORS,",
        "AND CANNOT BE LARGER THAN 256 X 256 PIXELS.",
        "PCX FILES OF THE RIGHT SIZE MADE IN ANOTHER MODE MAY DISPLAY WITH ODD",
        "EFFECTS.",
    },
    // F9: VOC files
    {
        "VOC FILES GET LARGE, SO SAVING PICTURES AS PCX FILES IS BETTER: 8 SECONDS",
        "OF RECORDING TAKE ABOUT 100K OF DISK SPACE IN VOC FORMAT.",
        "TO KEEP A RECORDING FOR EDITING IN OTHER UTILITIES, RENAME 'TEMP.VOC' TO",
        "A NAME OF YOUR OWN WITH THE SAVE/LOAD OPTIONS.",
        "A PICTURE MUST HAVE BEEN RECEIVED FOR TEMP.VOC TO EXIST.",
    },
};

namespace {

void draw_page(int k) {
    // Nothing is cleared here; callers clear the status area first, because outtextxy draws over
    // whatever is there.
    for (int i = 0; i < 5; i++)
        bgi::outtextxy(10, 410 + 14 * i, help_pages[k][i]);
}

// Indexed by key - KEY_F1: F1 (315) gives 0 and instr_F1, F9 (323) gives 8 and instr_F9.
void (*const page_of_key[9])() = {instr_F1, instr_F2, instr_F3, instr_F4, instr_F5,
                                  instr_F6, instr_F7, instr_F8, instr_F9};

void help_key(int key) {
    // Keys outside F1..F9, F10 included, return before anything is drawn and leave DONE untouched.
    if (key < KEY_F1 || key > KEY_F9) return;
    // Cleared before drawing so the previous page's longer lines do not show through the new one.
    bottom_blank();
    page_of_key[key - KEY_F1]();
    // DONE, the help menu's loop flag, is set back to 0 after each page is drawn.
    DONE = 0;
}

} // namespace

void instr_init() {
    draw_page(0);
}
void instr_F1() {
    draw_page(1);
}
void instr_F2() {
    draw_page(2);
}
void instr_F3() {
    draw_page(3);
}
void instr_F4() {
    draw_page(4);
}
void instr_F5() {
    draw_page(5);
}
void instr_F6() {
    draw_page(6);
}
void instr_F7() {
    draw_page(7);
}
void instr_F8() {
    draw_page(8);
}
void instr_F9() {
    draw_page(9);
}

int help() {
    // DONE starts at 0 before submenu_loop runs.
    DONE = 0;
    bottom_blank();
    erase_menu();
    // The opening page shows before any key is read, until an F key replaces it.
    instr_init();
    submenu_loop(help_labels, help_key);
    return 0;
}

// Prints on the text screen through conio rather than the graphics library, after clearing it.
void thanks() {
    conio::clrscr();
    conio::printf("Thank you for using qv8, the 8-second black & white slow-scan TV receiver.\n\n");
    conio::printf("Graphics: a BGI-style library of the qv8 project over SDL2 (www.libsdl.org),\n");
    conio::printf("  with the 8x8 VGA font of Debian's console-setup package.\n");
    // The font credit is taken from the graphics library's hershey_notice, so it stays in step
    // with the fonts the library uses.
    conio::printf("%s\n", bgi::hershey_notice);
    conio::printf("PCX pictures: the qv8 PCX toolkit, reading and writing ZSoft PCX files.\n\n");
    conio::printf("Comments and reports are welcome: see README.md for how to run qv8,\n");
    conio::printf("its keys, its settings and where to send them.\n\n");
    // The licence notice is the last line printed.
    conio::printf(
        "qv8 is free software under the GNU GPL, version 3 or later: see its LICENSE file.\n");
}

} // namespace qv
