#include "platform/machine.h"

#include "platform/conio/conio.h"
#include "platform/dos/dos.h"
#include "platform/graphics/graphics.h"
#include "platform/gxkit/gxkit.h"
#include "platform/host/host.h"
#include "platform/sbkit/sbkit.h"
#include "platform/vga/vga.h"

namespace platform {

void reset() {
    sb::reset(); // first: its background job uses the DOS files and the host's audio
    dos::reset();
    gx::reset();
    bgi::reset();
    conio::reset();
    vga::reset();
    host::reset();
}

} // namespace platform
