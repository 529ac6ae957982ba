#include "src/app/pcx.h"

#include "platform/conio/conio.h"

namespace qv {

gx::PCXHEADER header;
int16_t gx_type;
uint8_t pcxpal[768];
uint8_t buffer[10000];

namespace {
const char pcximage[10] = "title.PIX";

// Shows the palette and the picture of the title in the mode already set; problems are
// printed and the picture is shown as well as it can be.
void show_title() {
    int16_t retcode = int16_t(gx::pcxGetFilePalette(gx_type, pcximage, pcxpal));
    if (retcode != 0) {
        conio::printf("pcxGetFilePalette error: %d\n", retcode);
    } else {
        retcode = int16_t(gx::gxSetDisplayPalette(pcxpal));
        if (retcode != 0) conio::printf("gxSetDisplayPalette error: %d\n", retcode);
    }
    // drawing leaves the palette alone, so it went in first
    retcode = int16_t(gx::pcxFileDisplay(pcximage, 0, 0, 0));
    if (retcode != 0) conio::printf("pcxFileDisplay error: %d\n", retcode);
}
} // namespace

int title1() {
    gx::gxSetBuffer(buffer, sizeof buffer);
    int16_t retcode = int16_t(gx::pcxGetFileHeader(pcximage, &header));
    if (retcode != 0) {
        conio::printf("pcxGetFileHeader error: %d\n", retcode);
        return 0;
    }
    gx_type = int16_t(gx::pcxGetFileType(pcximage));
    if (gx::gxVerifyDisplayType(gx_type) != 0)
        gx_type = int16_t(gx::gxMapDisplayType(header.nplanes, header.bitpx));
    if (gx_type < 0 || gx_type > 25) {
        conio::printf("Image requires different hardware: %d\n", gx_type);
        return 0;
    }
    retcode = int16_t(gx::gxSetDisplay(gx_type));
    if (retcode != 0) {
        conio::printf("gxSetDisplay error: %d\n", retcode);
        return 0;
    }
    retcode = int16_t(gx::gxSetMode(1));
    if (retcode != 0) {
        conio::printf("gxSetMode error: %d\n", retcode);
        return 0;
    }
    show_title();
    conio::getch();
    gx::gxSetMode(0);
    return 0;
}

} // namespace qv
