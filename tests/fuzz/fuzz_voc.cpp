// Arbitrary bytes as a VOC file through the reader and the decoder on the in-memory host.
// Run with a short -timeout (a few seconds): the decode hands out only bytes the file
// holds, so its work grows with the file's size and any long run is a fault.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "src/decode/pix_bw64.h"
#include "src/qv.h"
#include "tests/unit/program_state.h"
#include "tests/unit/test_support.h"

namespace {

// The machine and the decoder as the program starts, so that a crash file reproduces alone.
void power_on() {
    test_support::headless_screen();
    program_state::program_start_state();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const test_support::TempFolder folder;
    power_on();

    std::remove("TEMP.VOC"); // a new file, not one cut short: the file system has nothing to flush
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
