// Build-time generator: the desktop icons, drawn from the title picture. The picture is
// shown on the in-memory screen through the program's own PCX toolkit; the square around
// the title letters is scaled (each icon pixel the average of what it covers) and written
// as RGB PNGs in the hicolor layout.
//   gen_icons TITLE.PIX OUT_DIR   writes OUT_DIR/NxN/apps/qv8.png for every size
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/graphics/graphics.h"
#include "platform/gxkit/gxkit.h"
#include "platform/host/host.h"

namespace {

constexpr int kSizes[] = {16, 32, 48, 64, 128, 256};
constexpr int kTitleWidth = 320, kTitleHeight = 200;
// The square of the 320 x 200 title around its letters: the whole height, centred.
constexpr int kLeft = 60, kTop = 0, kSide = 200;

struct Rgb {
    double r = 0, g = 0, b = 0;
};

class Picture {
  public:
    Picture(int width, int height) : width_(width), pixels_(size_t(width) * height) {}
    Rgb& at(int x, int y) { return pixels_[size_t(y) * width_ + x]; }
    const Rgb& at(int x, int y) const { return pixels_[size_t(y) * width_ + x]; }

  private:
    int width_;
    std::vector<Rgb> pixels_;
};

// The title as shown: the screen's palette entries through the file's palette.
bool load_title(const char* name, Picture& title) {
    static uint8_t work[10000];
    uint8_t palette[768];
    if (gx::gxSetBuffer(work, sizeof work) != 0 || gx::gxSetDisplay(8) != 0 ||
        gx::gxSetMode(1) != 0 || gx::pcxGetFilePalette(8, name, palette) != 0 ||
        gx::pcxFileDisplay(name, 0, 0, 0) != 0)
        return false;
    for (int y = 0; y < kTitleHeight; ++y)
        for (int x = 0; x < kTitleWidth; ++x) {
            const uint8_t* entry = palette + 3 * bgi::getpixel(x, y);
            title.at(x, y) = {double(host::dac_to_8bit(entry[0])),
                              double(host::dac_to_8bit(entry[1])),
                              double(host::dac_to_8bit(entry[2]))};
        }
    return true;
}

// How much of source pixel i the span [from, to) covers.
double overlap(int i, double from, double to) {
    return std::max(0.0, std::min(to, i + 1.0) - std::max(from, double(i)));
}

// One icon pixel: the average of the part of the square it covers.
Rgb average(const Picture& title, int x, int y, double step) {
    const double x0 = kLeft + x * step, y0 = kTop + y * step;
    Rgb sum;
    double weight = 0;
    for (int sy = int(y0); sy < std::ceil(y0 + step); ++sy)
        for (int sx = int(x0); sx < std::ceil(x0 + step); ++sx) {
            const double w = overlap(sx, x0, x0 + step) * overlap(sy, y0, y0 + step);
            const Rgb& p = title.at(sx, sy);
            sum = {sum.r + w * p.r, sum.g + w * p.g, sum.b + w * p.b};
            weight += w;
        }
    return {sum.r / weight, sum.g / weight, sum.b / weight};
}

// libpng reports errors by longjmp; nothing here has a destructor to skip.
bool write_png(const std::string& path, const std::vector<uint8_t>& rgb, int side) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = png && info && !setjmp(png_jmpbuf(png));
    if (ok) {
        png_init_io(png, file);
        png_set_IHDR(png, info, png_uint_32(side), png_uint_32(side), 8, PNG_COLOR_TYPE_RGB,
                     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < side; ++y)
            png_write_row(png, rgb.data() + size_t(y) * side * 3);
        png_write_end(png, nullptr);
    }
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0 && ok;
}

bool write_icon(const Picture& title, int side, const std::string& dir) {
    const double step = double(kSide) / side;
    std::vector<uint8_t> rgb;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const Rgb p = average(title, x, y, step);
            for (double v : {p.r, p.g, p.b})
                rgb.push_back(uint8_t(std::lround(v)));
        }
    const std::string size = std::to_string(side);
    const std::filesystem::path folder = dir + "/" + size + "x" + size + "/apps";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    return !error && write_png((folder / "qv8.png").string(), rgb, side);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: gen_icons TITLE.PIX OUT_DIR\n");
        return 2;
    }
    Picture title(kTitleWidth, kTitleHeight);
    if (!load_title(argv[1], title)) {
        std::fprintf(stderr, "gen_icons: cannot show %s\n", argv[1]);
        return 1;
    }
    for (int side : kSizes)
        if (!write_icon(title, side, argv[2])) {
            std::fprintf(stderr, "gen_icons: cannot write the %dx%d icon in %s\n", side, side,
                         argv[2]);
            return 1;
        }
    return 0;
}
