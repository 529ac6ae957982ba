// Arbitrary bytes as QV.CFG: the reader accepts or refuses, never reads past the bytes it
// was given, and never yields a driver outside the table.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "src/app/choose.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An exact-size copy, so reading one byte too far is an AddressSanitizer report.
    auto text = std::make_unique<char[]>(size ? size : 1);
    std::memcpy(text.get(), data, size);
    qv::pcx_mode = 0;
    if (qv::parse_config(text.get(), static_cast<int>(size))) {
        if (qv::driver_to_use < 1 || qv::driver_to_use > 15) std::abort();
        if (qv::mode_to_use < 0 || qv::mode_to_use > 9) std::abort();
        if (qv::pcx_mode < 0 || qv::pcx_mode > 7) std::abort();
    }
    return 0;
}
