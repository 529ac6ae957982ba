// Arbitrary bytes as a VOC file through the reader and the decoder on the in-memory host.
// Run with a short -timeout (a few seconds): the decode hands out only bytes the file
// holds, so even the largest input decodes in milliseconds, and any longer run is a fault.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "src/decode/pix_bw64.h"
#include "src/qv.h"
#include "tests/unit/test_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const test_support::TempFolder folder;
    static const bool screen_ready = [] {
        test_support::headless_screen();
        return true;
    }();
    (void)screen_ready;

    FILE* file = std::fopen("TEMP.VOC", "wb");
    if (!file) std::abort();
    if (size) std::fwrite(data, 1, size, file);
    std::fclose(file);
    std::snprintf(qv::FILE_NAME, sizeof qv::FILE_NAME, "TEMP.VOC");

    // the first bytes choose the parameters, so that every clamp value is exercised
    if (size > 0) qv::sync = int16_t(1000 + 50 * (data[0] % 11));
    if (size > 1) qv::black = int16_t(1200 + 50 * (data[1] % 9));
    if (size > 2) qv::increment = int16_t(2 + data[2] % 16);

    qv::pix64();
    return 0;
}
