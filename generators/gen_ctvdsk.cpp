// Build-time generator: writes the disk voice driver image.
//   gen_ctvdsk OUTFILE
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <vector>

#include "platform/bytes.h"
#include "platform/sbkit/ctvdsk_image.h"

// Lays out a zeroed header of kHeaderSize bytes, fills in the magic and the little-endian version,
// header size and function fields at their offsets, then appends the text; header bytes not set
// stay zero.
int main(int argc, char** argv) {
    using namespace sb::image;
    using platform::put_le;
    if (argc != 2) {
        std::fprintf(stderr, "usage: gen_ctvdsk OUTFILE\n");
        return 2;
    }
    std::vector<uint8_t> image(kHeaderSize);
    std::copy(kMagic, kMagic + sizeof kMagic, image.begin());
    put_le(&image[kVersionAt], kVersion, 2);
    put_le(&image[kHeaderSizeAt], kHeaderSize, 2);
    put_le(&image[kFunctionsAt], kFunctions, 4);
    // Leaves out kText's last byte.
    image.insert(image.end(), kText, kText + sizeof kText - 1);
    std::ofstream out(argv[1], std::ios::binary);
    out.write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
    // A file that failed to open also lands here, as writes to a failed stream leave it failed.
    if (!out.flush()) {
        std::fprintf(stderr, "gen_ctvdsk: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
