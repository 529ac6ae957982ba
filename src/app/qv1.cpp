/*
 * Runs the program from start to end: checks arguments, registers fonts, lets select_driver pick a
 * driver and mode, starts graphics, shows the title picture, moves to the working 640 x 480 x 256
 * mode, records its palette, draws the main screen and runs the menu, then returns to text mode
 * for the closing notice. The palette snapshot follows set_working_mode, so it holds the working
 * mode's starting colours.
 */
#include "src/app/qv1.h"

#include <cstdlib>

#include "platform/conio/conio.h"
#include "platform/dos/dos.h"
#include "platform/graphics/graphics.h"
#include "src/app/choose.h"
#include "src/app/pcx.h"
#include "src/decode/im_test.h"
#include "src/decode/rgbpalet.h"
#include "src/qv.h"
#include "src/ui/contrast.h"
#include "src/ui/help.h"
#include "src/ui/menus.h"
#include "src/ui/util.h"

namespace qv {

uint8_t RGB_palette_allowed;

namespace {

// Replaced in qv_main by the number registerbgifont gives the complex font; draw_title draws the
// large heading in it.
int complex_font_number = bgi::DEFAULT_FONT;

// Every argument beginning with v asks for the driver choice again; anything else is refused.
void check_arguments(int argc, char** argv) {
    for (int i = 1; i < argc; i++) {
        if (argv[i][0] == 'v' || argv[i][0] == 'V') {
            // With qv.cfg gone, select_driver asks the first-run questions again.
            dos::unlink("qv.cfg");
            continue;
        }
        conio::printf("%s is not a valid argument.\n", argv[i]);
        conio::printf("To reset the video mode, type 'qv8 v' or delete the QV.CFG file.\n");
        conio::printf("The menu to set the video mode will then appear.\n");
        // Exits before graphics start, so the message stays on the text screen.
        std::exit(1);
    }
}

void start_graphics(char* name, autodetect_fn autodetect_pointer) {
    // The driver number returned here is what initgraph opens; any failure ends the program with
    // status 1.
    int driver = bgi::installuserdriver(name, autodetect_pointer);
    int code = bgi::graphresult();
    if (code != bgi::grOk) {
        conio::printf("Error %d in installing Driver\n", code);
        std::exit(1);
    }
    // initgraph takes pointers, so a copy is passed and mode_to_use stays untouched.
    int mode = mode_to_use;
    bgi::initgraph(&driver, &mode, "");
    code = bgi::graphresult();
    if (code != bgi::grOk) {
        conio::printf("Error %d in init\n", code);
        std::exit(1);
    }
}

void set_working_mode() {
    // Driver 2 is looked up as driver 1, and driver_to_use keeps that change afterwards.
    if (driver_to_use == 2) driver_to_use = 1;
    const working_mode working = working_mode_of(driver_to_use);
    // A driver with no working mode keeps the mode initgraph set, and gxtype is left unchanged.
    if (working.mode < 0) return;
    bgi::setgraphmode(working.mode);
    // The generic driver 11 takes its type from the first-run family; with pcx_mode 0, gxtype
    // stays as it was.
    if (driver_to_use != 11)
        gxtype = working.gxtype;
    else if (pcx_mode != 0)
        gxtype = gxtype_of_family(pcx_mode);
}

// The palette the working mode starts with; entry 255 is left alone.
void snapshot_palette() {
    // Works through the shared color_num and colour globals, so afterwards color_num is 255 and
    // they hold entry 254's values.
    for (color_num = 0; color_num <= 254; color_num++) {
        register_getrgbpalette(color_num, &color_red, &color_green, &color_blue);
        color_rgb[color_num] = {color_red, color_green, color_blue};
    }
}

void draw_title() {
    bgi::settextjustify(bgi::CENTER_TEXT, bgi::CENTER_TEXT);
    bgi::settextstyle(complex_font_number, bgi::HORIZ_DIR, 5);
    bgi::setcolor(RED);
    bgi::outtextxy(471, 25, "KESTAVO");
    bgi::settextstyle(bgi::DEFAULT_FONT, bgi::HORIZ_DIR, 1);
    bgi::setcolor(WHITE);
    bgi::outtextxy(471, 65, "qv8: 8 second black & white SSTV");
    bgi::outtextxy(471, 75, "Free software, version 1.0");
    // Left/bottom justification is restored for the labels that follow, whose y values are
    // baselines.
    bgi::settextjustify(bgi::LEFT_TEXT, bgi::BOTTOM_TEXT);
}

void draw_frames() {
    bgi::setcolor(RED);
    bgi::rectangle(0, 0, 639, 479);
    frame_window_and_bars();
}

void draw_key_boxes() {
    bgi::setcolor(WHITE);
    // Three boxes 20 pixels apart (18..32 to 58..72), then ten boxes 30 pixels apart (100..114 to
    // 370..384).
    for (int r = 0; r < 3; r++)
        bgi::rectangle(10, 18 + 20 * r, 90, 32 + 20 * r);
    for (int k = 0; k < 10; k++)
        bgi::rectangle(10, 100 + 30 * k, 50, 114 + 30 * k);
    bgi::setfillstyle(bgi::SOLID_FILL, BLUE);
    // Fills sit one pixel inside each outline, so the white borders stay visible.
    for (int r = 0; r < 3; r++)
        bgi::bar(11, 19 + 20 * r, 89, 31 + 20 * r);
    for (int k = 0; k < 10; k++)
        bgi::bar(11, 101 + 30 * k, 49, 113 + 30 * k);
    bgi::setcolor(WHITE);
    static const char* const parameter_keys[3] = {"ALT F1/F2", "ALT F3/F4", "ALT F5/F6"};
    for (int r = 0; r < 3; r++)
        bgi::outtextxy(15, 29 + 20 * r, parameter_keys[r]);
    static const char* const function_keys[9] = {"F1", "F2", "F3", "F4", "F5",
                                                 "F6", "F7", "F8", "F9"};
    for (int k = 0; k < 9; k++)
        bgi::outtextxy(15, 112 + 30 * k, function_keys[k]);
    // The tenth box's label uses the baseline k = 9 would give, 382, starting at x 12 instead of
    // 15.
    bgi::outtextxy(12, 382, "F10");
}

} // namespace

int menu() {
    bgi::cleardevice();
    draw_title();
    sync_readout();
    black_readout();
    toggle_gray_scale();
    // The contrast step is back to 12 each time the main screen is drawn, before contrast_readout
    // shows it.
    increment = 12;
    contrast_readout();
    bgi::setcolor(YELLOW);
    bgi::outtextxy(40, 15, "UP - DOWN");
    draw_frames();
    draw_key_boxes();
    bgi::setcolor(YELLOW);
    gray_vert();
    rainbow_vert();
    bgi::setcolor(GREEN);
    bgi::outtextxy(380, 378, "8 SECOND BLACK & WHITE");
    bgi::setcolor(YELLOW);
    bgi::rectangle(376, 366, 566, 380);
    menu_1();
    return 0;
}

int qv_main(int argc, char** argv) {
    check_arguments(argc, argv);
    // Starts allowed; select_driver receives its address and may change it.
    RGB_palette_allowed = 1;
    bgi::registerbgifont(&bgi::gothic_font);
    bgi::registerbgifont(&bgi::sansserif_font);
    complex_font_number = bgi::registerbgifont(&bgi::complex_font);
    char name[14];
    autodetect_fn autodetect_pointer = nullptr;
    select_driver(name, &autodetect_pointer, &RGB_palette_allowed);
    start_graphics(name, autodetect_pointer);
    title1();
    set_working_mode();
    snapshot_palette();
    menu();
    // Text mode returns before the graphics system closes, so thanks prints on the text screen.
    bgi::restorecrtmode();
    bgi::closegraph();
    thanks();
    return 0;
}

} // namespace qv
