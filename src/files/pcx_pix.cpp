#include "src/files/pcx_pix.h"

#include <cstdio>
#include <cstring>

#include "platform/dos/dos.h"
#include "platform/graphics/graphics.h"
#include "platform/gxkit/gxkit.h"
#include "src/app/pcx.h"
#include "src/qv.h"
#include "src/ui/util.h"

namespace qv {

namespace {

// The characters a DOS name may hold that the entry takes (letters arrive upper case).
bool accepted(int key) {
    if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z') || key == '@') return true;
    return key > 0 && key < 128 && std::strchr("!#$%&()-^_{}~", key) != nullptr;
}

void draw_entry(const char* final_name) {
    solid_bar(55, 412, 155, 424, WHITE);
    bgi::setcolor(BLACK);
    bgi::outtextxy(60, 422, final_name);
}

// Runs the entry dialogue; on Enter puts the name with its extension into FILE_NAME, leaves
// the drawing colour yellow and returns true; on Esc clears the status area, returns false.
bool enter_name(const char* extension) {
    char final_name[13] = "";
    bottom_blank();
    draw_entry(final_name);
    bgi::setcolor(YELLOW);
    bgi::outtextxy(55, 410, "ENTER FILE NAME");
    for (;;) {
        const int first_char = GetCh();
        if (first_char == KEY_ESC) {
            bottom_blank();
            return false;
        }
        if (first_char == KEY_BKSP || first_char == KEY_DEL) {
            final_name[0] = '\0';
            draw_entry(final_name);
        } else if (first_char == KEY_ENTER && final_name[0] != '\0') {
            std::strcat(final_name, extension);
            std::strcpy(FILE_NAME, final_name);
            bgi::setcolor(YELLOW);
            return true;
        } else if (accepted(first_char) && std::strlen(final_name) < 8) {
            char name[2];
            std::snprintf(name, sizeof name, "%1c", first_char);
            std::strcat(final_name, name);
            draw_entry(final_name);
        }
    }
}

} // namespace

int name_voc_temp() {
    if (!enter_name(".VOC")) return 0;
    // rename never replaces an existing file, so a taken name fails like a missing TEMP.VOC
    const bool renamed = dos::rename("TEMP.VOC", FILE_NAME) == 0;
    bgi::outtextxy(60, 450, renamed ? FILE_NAME : "FILE NOT FOUND");
    return 0;
}

int name_pcx_temp() {
    if (!enter_name(".PCX")) {
        CANCEL = 1;
        return 0;
    }
    bgi::outtextxy(60, 450, FILE_NAME);
    CANCEL = 0;
    return 0;
}

int16_t retcode;       // status of the last toolkit call
uint16_t pix_x, pix_y; // x2 - x1 and y2 - y1 of the last header read

namespace {

// A message and the toolkit's code after it (a code of 0 would show as blanks).
void caption_with_code(const char* text, int code_x) {
    caption(text);
    std::snprintf(buf, sizeof buf, "%6.d", retcode);
    bgi::outtextxy(code_x, 95, buf);
}

bool display_selected() {
    retcode = int16_t(gx::gxSetDisplay(gxtype));
    if (retcode != 0) caption_with_code("gxSetDisplay error: ", 397);
    return retcode == 0;
}

} // namespace

int pcx_save() {
    char string[20];
    if (!display_selected()) return 0;
    retcode = int16_t(gx::pcxDisplayFile(FILE_NAME, 343, 101, 599, 357, 0));
    if (retcode != 0) {
        caption_with_code("FILE SAVE NOT SUCCESSFUL", 550);
        return 0;
    }
    std::snprintf(string, sizeof string, "%s saved", FILE_NAME);
    caption(string);
    return 0;
}

int pcx_load() {
    int16_t size_ok = 1;
    if (!display_selected()) return 0;
    // an unreadable header is left to the display call to report
    retcode = int16_t(gx::pcxGetFileHeader(FILE_NAME, &header));
    if (retcode == 0) {
        pix_x = uint16_t(header.x2 - header.x1);
        pix_y = uint16_t(header.y2 - header.y1);
        if (pix_x > 256 || pix_y > 256) {
            caption("FILE LARGER THAN 256x256");
            size_ok = 0;
        }
    }
    if (size_ok != 1) return 0;
    retcode = int16_t(gx::pcxFileDisplay(FILE_NAME, 343, 101, 0));
    if (retcode != 0) {
        caption_with_code("FILE LOAD NOT SUCCESSFUL", 550);
        return 0;
    }
    std::snprintf(buf, sizeof buf, "%s", FILE_NAME);
    caption(buf);
    return 0;
}

} // namespace qv
