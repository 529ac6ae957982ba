// The kit's side of the voice driver: each call goes through the loaded image by function
// number. An image that is missing, foreign or of another version answers every call with
// DRV_BAD_IMAGE instead of being run.
#include <algorithm>

#include "platform/bytes.h"
#include "platform/sbkit/ctvdsk_image.h"
#include "platform/sbkit/driver.h"
#include "platform/sbkit/sbkit.h"

namespace sb {

uint8_t* ctvdsk_drv = nullptr;
std::atomic<uint16_t> ct_voice_status{0};

namespace {

bool image_valid(const uint8_t* image) {
    using namespace image;
    using platform::get_le;
    return image && std::equal(kMagic, kMagic + sizeof kMagic, image) &&
           get_le(image + kVersionAt, 2) == kVersion &&
           get_le(image + kHeaderSizeAt, 2) == kHeaderSize;
}

driver::Regs call(unsigned function, unsigned ax = 0, unsigned dx = 0,
                  std::atomic<uint16_t>* status = nullptr) {
    driver::Regs r{ax, function, dx, status};
    if (!image_valid(ctvdsk_drv)) {
        r.ax = DRV_BAD_IMAGE;
        r.dx = 0;
    } else if (function >= 32 ||
               !(platform::get_le(ctvdsk_drv + image::kFunctionsAt, 4) >> function & 1)) {
        r.ax = DRV_BAD_FUNCTION;
        r.dx = 0;
        driver::fail(DRV_BAD_FUNCTION); // what the driver's error call reports next
    } else {
        driver::entry(r);
    }
    return r;
}

} // namespace

int ctvd_init(int n) {
    using namespace image;
    call(FN_BASE, ct_io_addx);
    call(FN_INT, ct_int_num);
    call(FN_DMA, ct_dma_channel);
    unsigned ready = call(FN_INIT, unsigned(n)).ax;
    call(FN_STATUS_ADDR, 0, 0, &ct_voice_status);
    return int(ready);
}

void ctvd_terminate() {
    call(image::FN_TERMINATE);
}
void ctvd_speaker(int on) {
    call(image::FN_SPEAKER, on ? 1 : 0);
}
int ctvd_input(int handle, unsigned rate) {
    return int(call(image::FN_INPUT, unsigned(handle), rate).ax);
}
int ctvd_output(int handle) {
    return int(call(image::FN_OUTPUT, unsigned(handle)).ax);
}
void ctvd_stop() {
    call(image::FN_STOP);
}
void ctvd_pause() {
    call(image::FN_PAUSE);
}
void ctvd_continue() {
    call(image::FN_CONTINUE);
}
void ctvd_break_loop(int mode) {
    call(image::FN_BREAK_LOOP, unsigned(mode));
}
int ctvd_drv_error() {
    return int(call(image::FN_ERROR).ax);
}
int ctvd_ext_error() {
    return int(call(image::FN_ERROR).dx);
}

} // namespace sb
