// Reading a paletted PNG back (a SNAP, a golden screen): one byte a pixel, whatever the
// file's bit depth, and its palette. Shared by pngdiff and the unit tests.
#pragma once
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct PalettedPng {
    uint32_t width = 0;
    uint32_t height = 0;
    int bit_depth = 0;            // as stored in the file
    std::vector<uint8_t> indices; // one byte a pixel, row by row
    std::vector<png_color> palette;
    std::vector<std::pair<std::string, std::string>> text; // keyword and text, chunk by chunk
};

// False, with the reason in error, when the file cannot be read or has no palette.
inline bool read_paletted_png(const std::string& path, PalettedPng& out, std::string& error) {
    const std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) {
        error = "cannot open " + path;
        return false;
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    std::vector<png_bytep> rows; // before setjmp: a libpng error jumps over no destructor
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        error = path + " is not a readable PNG";
        return false;
    }
    png_init_io(png, file.get());
    png_read_info(png, info);
    if (png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE) {
        png_destroy_read_struct(&png, &info, nullptr);
        error = path + " has no palette";
        return false;
    }
    png_textp chunks = nullptr;
    const int chunk_count = png_get_text(png, info, &chunks, nullptr);
    for (int i = 0; i < chunk_count; ++i)
        out.text.emplace_back(chunks[i].key, chunks[i].text);
    out.bit_depth = png_get_bit_depth(png, info);
    png_set_packing(png); // 1, 2 and 4-bit indices to a byte each
    png_read_update_info(png, info);
    out.width = png_get_image_width(png, info);
    out.height = png_get_image_height(png, info);
    png_colorp colours = nullptr;
    int count = 0;
    png_get_PLTE(png, info, &colours, &count);
    out.palette.assign(colours, colours + count);
    out.indices.resize(size_t(out.width) * out.height);
    rows.resize(out.height);
    for (uint32_t y = 0; y < out.height; ++y)
        rows[y] = out.indices.data() + size_t(y) * out.width;
    png_read_image(png, rows.data());
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}
