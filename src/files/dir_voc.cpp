#include "src/files/dir_voc.h"

#include <cstring>

#include "platform/dos/dos.h"
#include "platform/graphics/graphics.h"
#include "src/decode/im_test.h"
#include "src/qv.h"
#include "src/ui/util.h"

namespace qv {

char file_name[8][13];
int16_t filesfound;

namespace {

const int NO_MORE = -1;

// The white panel over the level bars with the row labels 1. to 9. in black.
void draw_panel() {
    solid_bar(191, 101, 320, 357, WHITE);
    bgi::setcolor(BLACK);
    char label[3] = "1.";
    for (int n = 0; n < 9; n++) {
        label[0] = static_cast<char>('1' + n);
        bgi::outtextxy(195, 115 + 15 * n, label);
    }
}

void no_files_notice() {
    bgi::outtextxy(210, 115, "Could not");
    bgi::outtextxy(210, 130, "search");
    bgi::outtextxy(210, 145, "directory");
    bgi::outtextxy(210, 160, "Press Esc");
}

// The row a key names, 0 for "1"; -1 when the key is no row digit up to last_row.
int row_of(int key, char last_row) {
    return key >= '1' && key <= last_row ? key - '1' : -1;
}

void show_choice() {
    solid_bar(340, 80, 530, 97, BLACK);
    bgi::setcolor(YELLOW);
    bgi::outtextxy(342, 95, FILE_NAME);
}

// The panel goes; the level bars, their frame and the picture-window frame come back.
void remove_panel() {
    solid_bar(191, 101, 320, 357, BLACK);
    frame_window_and_bars();
    gray_vert();
    rainbow_vert();
}

int16_t browse(const char* pattern, const char* default_name, const char* short_default) {
    dos::ffblk ffblk{};
    filesfound = 0;
    bool name_chosen = false;
    std::strcpy(FILE_NAME, default_name);

    int done = dos::findfirst(pattern, &ffblk, 0);
    draw_panel();
    int yy = 115;
    const bool no_files = done == NO_MORE;
    if (no_files) no_files_notice();
    while (done != NO_MORE) {
        bgi::outtextxy(210, yy, ffblk.ff_name);
        std::strcpy(file_name[filesfound], ffblk.ff_name);
        filesfound++;
        if (filesfound == 8) {
            bgi::outtextxy(210, 235, "MORE     ");
            const int row = row_of(GetCh(), '8');
            if (row >= 0) {
                std::strcpy(FILE_NAME, file_name[row]);
                name_chosen = true;
                done = NO_MORE;
            } else {
                // any other key, Esc included, turns the page
                yy = 100;
                draw_panel();
                filesfound = 0;
                clear_file_names();
            }
        }
        if (!name_chosen) {
            yy += 15;
            done = dos::findnext(&ffblk);
        }
    }
    if (!name_chosen) {
        const int row = row_of(GetCh(), '9');
        if (row < 0)
            std::strcpy(FILE_NAME, short_default);
        else if (row < filesfound)
            std::strcpy(FILE_NAME, file_name[row]);
    }
    if (!no_files) show_choice();
    remove_panel();
    return 0;
}

} // namespace

int16_t dir_voc() {
    return browse("*.voc", "temp.voc     ", "temp.voc");
}

int16_t dir_pcx() {
    return browse("*.pcx", "temp.pcx     ", "temp.pcx");
}

void clear_file_names() {
    for (auto& entry : file_name)
        std::strcpy(entry, "            ");
}

} // namespace qv
