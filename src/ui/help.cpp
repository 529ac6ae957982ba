#include "src/ui/help.h"

#include "platform/conio/conio.h"
#include "platform/graphics/graphics.h"

namespace qv {

void thanks() {
    conio::clrscr();
    conio::printf("Thank you for using qv8, the 8-second black & white slow-scan TV receiver.\n\n");
    conio::printf("Graphics: a BGI-style library of the qv8 project over SDL2 (www.libsdl.org),\n");
    conio::printf("  with the 8x8 VGA font of Debian's console-setup package.\n");
    conio::printf("%s\n", bgi::hershey_notice);
    conio::printf("PCX pictures: the qv8 PCX toolkit, reading and writing ZSoft PCX files.\n\n");
    conio::printf("Comments and reports are welcome: see README.md for how to run qv8,\n");
    conio::printf("its keys, its settings and where to send them.\n\n");
    conio::printf("qv8 is free software; you may use, copy and change it freely.\n");
}

} // namespace qv
