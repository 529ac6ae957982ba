// PCX files against ImageMagick and netpbm: they read what we save with the same pixels
// and colours, and what they write loads into the picture window as they meant it.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/host/host.h"
#include "platform/vga/vga.h"
#include "src/files/pcx_pix.h"
#include "src/qv.h"
#include "tests/unit/pcx_support.h"
#include "tests/unit/test_support.h"

namespace {

using namespace pcx_support;

// Asks the shell through `command -v` whether the tool is on the path, with all output discarded;
// a zero exit status means it is.
bool have(const char* tool) {
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// Succeeds only when the shell reports exit status 0, so a missing file or a failing tool fails
// the caller's ASSERT.
bool run(const std::string& command) {
    return std::system(command.c_str()) == 0;
}

// rgb holds three bytes per pixel, row by row; it stays empty when read_ppm rejects the file.
struct Ppm {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
};

// A binary PPM with maxval 255.
Ppm read_ppm(const std::string& path) {
    const std::vector<uint8_t> f = read_file(path);
    Ppm p;
    // Parsing starts just past the two-byte magic "P6".
    size_t at = 2;
    // Skips whitespace and whole '#' comment lines, then reads decimal digits; with no digits it
    // returns 0.
    auto number = [&]() {
        while (at < f.size() && (std::isspace(f[at]) || f[at] == '#')) {
            if (f[at] == '#') {
                while (at < f.size() && f[at] != '\n')
                    ++at;
            } else {
                ++at;
            }
        }
        int n = 0;
        while (at < f.size() && std::isdigit(f[at]))
            n = n * 10 + (f[at++] - '0');
        return n;
    };
    // A file that is not P6 comes back with width and height 0, so the size assertions fail
    // instead of reading garbage.
    if (f.size() < 2 || f[0] != 'P' || f[1] != '6') return p;
    p.width = number(), p.height = number();
    // Any maxval other than 255 leaves rgb empty, which fails the size check.
    if (number() != 255) return p;
    // The +1 skips the single whitespace byte that ends the header; the remaining bytes are the
    // raster.
    p.rgb.assign(f.begin() + long(at) + 1, f.end());
    return p;
}

void write_ppm(const std::string& path, const Ppm& p) {
    const std::string head =
        "P6\n" + std::to_string(p.width) + " " + std::to_string(p.height) + "\n255\n";
    std::vector<uint8_t> f(head.begin(), head.end());
    f.insert(f.end(), p.rgb.begin(), p.rgb.end());
    write_file(path, f);
}

// A picture of blocks in few enough colours for every writer to keep them exactly.
Ppm blocks(int width, int height, int colours) {
    Ppm p{width, height, {}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Blocks are 7 wide and 5 high, and each row of blocks is shifted by 3 colours; for
            // example x=14, y=5 gives (2 + 3) % colours = 5.
            const int c = (x / 7 + y / 5 * 3) % colours;
            // For c=5 the pixel is 185, 200, 229.
            p.rgb.push_back(uint8_t(c * 37 % 256));
            p.rgb.push_back(uint8_t(255 - c * 11));
            p.rgb.push_back(uint8_t(c * 97 % 256));
        }
    return p;
}

class PcxPeers : public testing::Test {
  protected:
    test_support::TempFolder folder;
    void SetUp() override {
        // Skipping in SetUp skips the test body when any of the four tools is missing.
        for (const char* tool : {"convert", "identify", "pcxtoppm", "ppmtopcx"})
            if (!have(tool)) GTEST_SKIP() << tool << " is not installed";
        vesa_text_screen();
    }
};

TEST_F(PcxPeers, SavedWindowReadsTheSameInImageMagickAndNetpbm) {
    // Fills the 257 x 257 window inside, from (343,101) to (599,357).
    for (int y = 101; y <= 357; ++y)
        for (int x = 343; x <= 599; ++x)
            pixel(x, y) = uint8_t((x * 3 + y * 5) % 256);
    for (int i = 0; i < 256; ++i)
        vga::screen().dac[i] = {uint8_t(i % 64), uint8_t(i / 4), uint8_t((i * 7) % 64)};
    std::strcpy(qv::FILE_NAME, "SKY.PCX");
    qv::pcx_save();

    // The file must report the full 257 x 257 window as PCX.
    ASSERT_TRUE(run("identify -format '%w %h %m\\n' SKY.PCX > id.txt"));
    const std::vector<uint8_t> id = read_file("id.txt");
    EXPECT_EQ(std::string(id.begin(), id.end()), "257 257 PCX\n");
    ASSERT_TRUE(run("pcxtoppm SKY.PCX > netpbm.ppm 2>/dev/null"));
    ASSERT_TRUE(run("convert SKY.PCX magick.ppm"));
    for (const char* name : {"netpbm.ppm", "magick.ppm"}) {
        SCOPED_TRACE(name);
        const Ppm p = read_ppm(name);
        ASSERT_EQ(p.width, 257);
        ASSERT_EQ(p.height, 257);
        ASSERT_EQ(p.rgb.size(), 257u * 257u * 3u);
        for (int y = 0; y < 257; ++y)
            for (int x = 0; x < 257; ++x)
                for (int c = 0; c < 3; ++c)
                    ASSERT_EQ(p.rgb[(size_t(y) * 257 + x) * 3 + c],
                              host::dac_to_8bit(vga::screen().dac[pixel(343 + x, 101 + y)][c]))
                        << x << "," << y;
    }
}

// The colour a loaded window pixel stands for in the file: from the 256-colour trailer,
// or from the header's 16 colours.
std::array<uint8_t, 3> file_colour(const std::vector<uint8_t>& file, int index) {
    // Byte 3 is bits per pixel. At 8 the palette is the last 768 bytes of the file; otherwise it
    // is the header's palette at offset 16. For example, index 5 in a 16-colour file reads bytes
    // 31..33.
    const bool trailer = file[3] == 8;
    const size_t at = trailer ? file.size() - 768 + 3 * index : 16 + 3 * size_t(index);
    return {file[at], file[at + 1], file[at + 2]};
}

struct WriterCase {
    const char* name;
    const char* command; // turns IN.ppm into X.PCX
    int colours;
    // bitpx is checked against header byte 3, nplanes against byte 65.
    int bitpx, nplanes; // what the writer is known to produce
};

class PcxWriters : public PcxPeers, public testing::WithParamInterface<WriterCase> {};

TEST_P(PcxWriters, LoadWithThePixelsTheirWritersMeant) {
    const WriterCase& c = GetParam();
    // A width of 101 makes the 8-bit writers' bytes per line, at offset 66, odd, which the check
    // below requires.
    const Ppm in = blocks(101, 37, c.colours); // odd width
    write_ppm("IN.ppm", in);
    ASSERT_TRUE(run(c.command));
    const std::vector<uint8_t> file = read_file("X.PCX");
    ASSERT_GT(file.size(), 128u);
    EXPECT_EQ(file[3], c.bitpx);
    EXPECT_EQ(file[65], c.nplanes);
    if (c.bitpx == 8) {
        EXPECT_EQ(file[66] % 2, 1) << "the odd bytes per line are not exercised";
    }

    std::strcpy(qv::FILE_NAME, "X.PCX");
    // A copy taken before the load, so that the test can show the load leaves the DAC untouched.
    const auto palette = vga::screen().dac;
    qv::pcx_load();
    EXPECT_EQ(vga::screen().dac, palette);
    for (int y = 0; y < in.height; ++y)
        for (int x = 0; x < in.width; ++x) {
            const std::array<uint8_t, 3> want{in.rgb[(size_t(y) * in.width + x) * 3],
                                              in.rgb[(size_t(y) * in.width + x) * 3 + 1],
                                              in.rgb[(size_t(y) * in.width + x) * 3 + 2]};
            // The palette index the load put in the window must stand, in that file's palette, for
            // the source pixel's colour.
            ASSERT_EQ(file_colour(file, pixel(343 + x, 101 + y)), want) << x << "," << y;
        }
    // SetUp zeroed the screen, so a 0 just right of and just below the picture shows nothing was
    // drawn past its size.
    EXPECT_EQ(pixel(343 + in.width, 101), 0);
    EXPECT_EQ(pixel(343, 101 + in.height), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Peers, PcxWriters,
    testing::Values(
        WriterCase{"imagemagick_256", "convert IN.ppm -colors 256 X.PCX", 40, 8, 1},
        WriterCase{"netpbm_8bit", "ppmtopcx -8bit IN.ppm > X.PCX 2>/dev/null", 40, 8, 1},
        WriterCase{"netpbm_planar_16", "ppmtopcx IN.ppm > X.PCX 2>/dev/null", 12, 1, 4},
        WriterCase{"netpbm_packed_16", "ppmtopcx -packed IN.ppm > X.PCX 2>/dev/null", 12, 4, 1}),
    [](const testing::TestParamInfo<WriterCase>& p) { return std::string(p.param.name); });

} // namespace
