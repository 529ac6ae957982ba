// Screenshots as 8-bit paletted PNGs: pixel values are palette entries and PLTE holds the
// DAC, so a screenshot keeps what the program drew, not just how it looked. No time stamp,
// and text chunks only where the caller gives them: the same screen always gives the same
// bytes.
#include <png.h>

#include <cstdio>
#include <span>
#include <vector>

#include "platform/host/host.h"

namespace host {
namespace {

void append_bytes(png_structp png, png_bytep data, png_size_t length) {
    auto* bytes = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    bytes->insert(bytes->end(), data, data + length);
}

void nothing_to_flush(png_structp) {}

// libpng reports errors by longjmp; nothing here has a destructor to skip.
bool write_rows(std::vector<uint8_t>& bytes, const Frame& s, std::span<png_text> text) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &bytes, append_bytes, nothing_to_flush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(s.width), static_cast<png_uint_32>(s.height),
                 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_color palette[256];
    for (int i = 0; i < 256; ++i)
        palette[i] = {dac_to_8bit((*s.dac)[i][0]), dac_to_8bit((*s.dac)[i][1]),
                      dac_to_8bit((*s.dac)[i][2])};
    png_set_PLTE(png, info, palette, 256);
    if (!text.empty()) png_set_text(png, info, text.data(), int(text.size()));
    png_write_info(png, info);
    for (int y = 0; y < s.height; ++y)
        png_write_row(png, s.pixels + static_cast<size_t>(y) * static_cast<size_t>(s.width));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

std::vector<uint8_t> png_bytes(const Frame& s, const std::vector<PngText>& text) {
    std::vector<png_text> chunks;
    for (const PngText& t : text) {
        png_text chunk{};
        chunk.compression = PNG_TEXT_COMPRESSION_NONE;
        chunk.key = const_cast<char*>(t.keyword.c_str()); // libpng copies, never writes
        chunk.text = const_cast<char*>(t.text.c_str());
        chunk.text_length = t.text.size();
        chunks.push_back(chunk);
    }
    std::vector<uint8_t> bytes;
    if (s.width <= 0 || s.height <= 0 || !s.pixels || !s.dac || !write_rows(bytes, s, chunks))
        return {};
    return bytes;
}

bool write_png(const Frame& s, const std::string& path) {
    const std::vector<uint8_t> bytes = png_bytes(s);
    if (bytes.empty()) return false;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    written = std::fclose(file) == 0 && written;
    if (!written) std::remove(path.c_str());
    return written;
}

} // namespace host
