// Compares two paletted PNG screens by what they show, not by their bytes: the palette
// index of every pixel and the palette entries. Exit 0 when both agree, 1 when they
// differ (with a summary on stdout and, when a path is given, a diff image: the expected
// screen in dim gray, differing pixels in red), 2 when a file cannot be read or written.
//
//   pngdiff ACTUAL EXPECTED [DIFF.png]
#include <png.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "tests/tools/paletted_png.h"

namespace {

using Screen = PalettedPng;

struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<FILE, FileCloser>;

// Reads a paletted PNG of any bit depth; false with a message when it is not one.
bool read_screen(const char* path, Screen& screen) {
    std::string error;
    if (read_paletted_png(path, screen, error)) return true;
    std::fprintf(stderr, "pngdiff: %s\n", error.c_str());
    return false;
}

bool same_colour(const png_color& a, const png_color& b) {
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

// Palette entries that differ, an entry missing from one side counting as different.
int palette_differences(const Screen& a, const Screen& b) {
    const size_t longer = std::max(a.palette.size(), b.palette.size());
    int count = 0;
    for (size_t i = 0; i < longer; ++i)
        if (i >= a.palette.size() || i >= b.palette.size() ||
            !same_colour(a.palette[i], b.palette[i]))
            ++count;
    return count;
}

struct PixelDifferences {
    long count = 0;
    uint32_t left = UINT32_MAX, top = UINT32_MAX, right = 0, bottom = 0;
    std::vector<bool> at;
};

PixelDifferences pixel_differences(const Screen& a, const Screen& b) {
    PixelDifferences d;
    d.at.resize(a.indices.size());
    for (uint32_t y = 0; y < a.height; ++y)
        for (uint32_t x = 0; x < a.width; ++x) {
            const size_t i = size_t(y) * a.width + x;
            if (a.indices[i] == b.indices[i]) continue;
            d.at[i] = true;
            ++d.count;
            d.left = std::min(d.left, x);
            d.right = std::max(d.right, x);
            d.top = std::min(d.top, y);
            d.bottom = std::max(d.bottom, y);
        }
    return d;
}

// The expected screen's brightness, dimmed, where the screens agree; red where they differ.
std::vector<uint8_t> diff_rgb(const Screen& expected, const PixelDifferences& d) {
    std::vector<uint8_t> rgb(expected.indices.size() * 3);
    for (size_t i = 0; i < expected.indices.size(); ++i) {
        std::array<uint8_t, 3> colour{255, 0, 0};
        if (!d.at[i]) {
            const uint8_t index = expected.indices[i];
            const png_color c =
                index < expected.palette.size() ? expected.palette[index] : png_color{};
            const auto gray = uint8_t((c.red + c.green + c.blue) / 3 / 3);
            colour = {gray, gray, gray};
        }
        std::copy(colour.begin(), colour.end(), rgb.begin() + long(i) * 3);
    }
    return rgb;
}

bool write_rgb(const char* path, uint32_t width, uint32_t height, std::vector<uint8_t>& rgb) {
    File file(std::fopen(path, "wb"));
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file.get());
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (uint32_t y = 0; y < height; ++y)
        png_write_row(png, rgb.data() + size_t(y) * width * 3);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: pngdiff ACTUAL EXPECTED [DIFF.png]\n");
        return 2;
    }
    Screen actual, expected;
    if (!read_screen(argv[1], actual) || !read_screen(argv[2], expected)) return 2;
    if (actual.width != expected.width || actual.height != expected.height) {
        std::printf("size %ux%u, expected %ux%u\n", actual.width, actual.height, expected.width,
                    expected.height);
        return 1;
    }
    const int palette = palette_differences(actual, expected);
    const PixelDifferences pixels = pixel_differences(actual, expected);
    if (palette == 0 && pixels.count == 0) return 0;

    std::printf("%ld pixels differ", pixels.count);
    if (pixels.count)
        std::printf(" in %ux%u+%u+%u", pixels.right - pixels.left + 1,
                    pixels.bottom - pixels.top + 1, pixels.left, pixels.top);
    std::printf(", %d palette entries differ\n", palette);
    if (argc == 4) {
        std::vector<uint8_t> rgb = diff_rgb(expected, pixels);
        if (!write_rgb(argv[3], expected.width, expected.height, rgb)) {
            std::fprintf(stderr, "pngdiff: cannot write %s\n", argv[3]);
            return 2;
        }
    }
    return 1;
}
